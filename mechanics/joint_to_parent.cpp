// Objects hung on joints from the body above their holder.
#include "mechanics/joint_to_parent.h"

#include "platform/physics/joint.h"
#include "platform/physics/rigid_body.h"

namespace voltrix {

// Moves a jointed part out of its holder, ties its joint to the body above and lets it swing. The
// body stops being kinematic last, once connection and anchor are set; an unset joint skips only
// those two assignments.
void JointToParent::Start() {
  Transform* parent = transform().Parent();
  Transform* grandparent = parent ? parent->Parent() : nullptr;
  if (!grandparent) return;
  transform().SetParent(grandparent, true);
  if (ConfigurableJoint* hinge = joint.Get()) {
    hinge->connectedBody = grandparent->gameObject().GetComponent<RigidBody>();
    hinge->anchor = connectionPoint;
  }
  if (RigidBody* body = thisRigid.Get()) body->isKinematic = false;
}

void JointToParent::VisitFields(FieldVisitor& v) {
  Field(v, "joint", joint);
  Field(v, "thisRigid", thisRigid);
  Field(v, "connectionPoint", connectionPoint);
}

}  // namespace voltrix
