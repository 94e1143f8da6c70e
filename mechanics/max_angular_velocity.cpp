// A body's raised spin limit.
#include "mechanics/max_angular_velocity.h"

#include "platform/physics/rigid_body.h"

namespace voltrix {

// Copies a spin limit and solver iteration count onto a rigid body once, on waking, so later field
// changes do not reach it. An unset body is skipped.
void MaxAngularVelocity::Awake() {
  RigidBody* body = rigid.Get();
  if (!body) return;
  body->maxAngularVelocity = static_cast<float>(maxAngularVelocity);
  body->solverIterations = iterationCount;
}

void MaxAngularVelocity::VisitFields(FieldVisitor& v) {
  Field(v, "rigid", rigid);
  Field(v, "maxAngularVelocity", maxAngularVelocity);
  Field(v, "iterationCount", iterationCount);
}

}  // namespace voltrix
