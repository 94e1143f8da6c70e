#pragma once
// One ray-cast wheel as a component of its own, for level bodies that no vehicle controller
// drives (a trolley, a rolling gate): the same ray, spring, damper and friction as a car's
// wheels, with a fixed steering angle, driving force and brake.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/skid_marks.h"
#include "simulation/friction_curve.h"

namespace voltrix {

/// Holds up `thisRigid` at its mount, once per simulation step ("PhysicsUpdate", called by the
/// runner it registers with at start).
class SingleRaycastWheel final : public Component {
 public:
  VOLTRIX_COMPONENT(SingleRaycastWheel)
  /// Offers "PhysicsUpdate" to the runner that calls it by name.
  SingleRaycastWheel();
  SingleRaycastWheel(const SingleRaycastWheel&) = default;

  /// The body held up; when not set, the rigid body of this object's grandparent.
  Handle<RigidBody> thisRigid;
  /// The mount: ray origin, forward axis of drive and brake, turned by `steeringAngle`.
  Handle<Transform> wheelPosition;
  /// Suspension travel added to the wheel size, units.
  float suspensionDistance = 0.0f;
  /// Layers the ray hits.
  int collisionMask = -1;
  /// The visible wheel, a child of the mount.
  Handle<Transform> wheel;
  /// Wheel diameter and the wheel centre's sideways offset, measured at start, units.
  float wheelSize = 0.0f;
  float wheelOffset = 0.0f;
  /// `wheelSize` + `suspensionDistance`: the ray's length, units.
  float springLength = 0.0f;
  /// True when the last ray hit.
  bool grounded = false;
  /// Spring force at full compression (newtons) and damper coefficient (newton seconds per unit).
  float spring = 0.0f;
  float damp = 0.0f;
  /// Compression of the previous step, units.
  float previousCompression = 0.0f;
  /// Squared speed (units² per second²) at or below which there is no sideways friction, and
  /// the friction factor (negative so that friction opposes the slip).
  float frictionSleepVelocity = 0.0f;
  float dynamicFriction = 0.0f;
  /// Friction response to the sideways slip speed.
  FrictionCurve frictionCurve;
  /// Whether skid marks are laid, and where.
  bool useSkids = false;
  Handle<SkidMarks> skidMarkCreator;
  /// Index of the last skid-mark section, -1 when the strip is broken.
  int lastSkid = -1;
  /// Sideways speed above which the wheel skids, and the speed of a fully opaque mark.
  float minSkidVelocity = 0.0f;
  float maxSkidVelocity = 1.0f;
  /// `brakeForce` above which braking lays marks.
  float brakeSkidThreshold = 0.0f;
  /// Developer lines of the ray and forces.
  bool debug = false;
  /// Fixed yaw of the mount, degrees.
  float steeringAngle = 0.0f;
  /// Drive force along the mount's forward axis, newtons.
  float drivingForce = 0.0f;
  /// Brake coefficient: force per unit of forward speed; negative to brake.
  float brakeForce = 0.0f;
  /// World of its own scene.
  PhysicsWorldRef thisScene;
  /// True until the first step has run.
  bool firstCalc = true;

  /// Set-up: the world, the body, registration with the runner, and the wheel's measures.
  void Start() override;
  /// The wheel step, once per simulation step.
  void PhysicsUpdate();
  /// Places the visible wheel for `compression` (units) and spins it by `pointVel.z`.
  void ApplyVisualPositions(float compression, const glm::vec3& pointVel);

  /// The fields in order, for copying and inspection.
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
