#pragma once
// Objects hung on joints: a part built under a holder moves up beside it and hangs from the
// body above.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class ConfigurableJoint;
class RigidBody;

/// When it starts: the object moves up one level (its grandparent becomes its parent, the world
/// pose kept), its joint connects to the new parent's body (the world when that has none) at
/// `connectionPoint`, and its body becomes dynamic. Without a grandparent it does nothing.
class JointToParent final : public Component {
 public:
  VOLTRIX_COMPONENT(JointToParent)

  /// The joint on this object.
  Handle<ConfigurableJoint> joint;
  /// This object's body.
  Handle<RigidBody> thisRigid;
  /// The joint's anchor in this object's own axes and units.
  glm::vec3 connectionPoint{0.0f};

  void Start() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
