#pragma once
// Joints between the body on their object and a connected body (or the world), on Bullet's
// six-degree-of-freedom spring constraint.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_component.h"

namespace voltrix {

class RigidBody;

namespace physics_detail {
struct JointState;
}  // namespace physics_detail

/// What a joint does along one of its axes.
enum class JointMotion { Locked, Limited, Free };

/// A spring and damper pulling an axis toward its target position or rotation, and a motor
/// pushing it toward its target velocity with at most `maximumForce`. A spring too stiff for the
/// step to follow (its angular frequency times the step above 1/4) is softened to that bound, and
/// a damper above mass / step to that bound, so a joint never explodes.
struct JointDrive {
  float positionSpring = 0;  ///< N/m (or N·m/rad); 0: no spring
  float positionDamper = 0;  ///< N·s/m (or N·m·s/rad)
  float maximumForce = 0;    ///< N (or N·m) the velocity motor may use; 0: no motor
  bool operator==(const JointDrive&) const = default;
};

/// The common part of joints. The joint acts on the RigidBody of its own object, which must
/// exist; it is made at the next step after both bodies are in the same world, with the bodies'
/// poses of that moment defining where the anchors meet (the connected anchor is written back when
/// `autoConfigureConnectedAnchor` is set). Changing a field remakes it at the next step.
class Joint : public PhysicsComponent {
 public:
  /// The other body; null joins the world.
  Handle<RigidBody> connectedBody;
  /// The anchor in this object's own axes and units.
  glm::vec3 anchor{0.0f};
  /// Let the connected anchor be wherever this anchor is when the joint is made.
  bool autoConfigureConnectedAnchor = true;
  /// The anchor in the connected object's own axes and units (world space without one).
  glm::vec3 connectedAnchor{0.0f};
  /// Whether the two bodies still collide with each other.
  bool enableCollision = false;

  /// Where the anchor is now, in world space.
  glm::vec3 WorldAnchor() const;

  void VisitFields(FieldVisitor& visitor) override;

  /// The full set-up (internal to the physics layer).
  struct Setup {
    glm::vec3 axis{1, 0, 0};
    glm::vec3 secondaryAxis{0, 1, 0};
    JointMotion linear[3] = {JointMotion::Locked, JointMotion::Locked, JointMotion::Locked};
    JointMotion angular[3] = {JointMotion::Locked, JointMotion::Locked, JointMotion::Locked};
    float linearLimit = 0;
    float lowAngularXLimit = 0, highAngularXLimit = 0, angularYLimit = 0, angularZLimit = 0;
    JointDrive linearDrive[3];
    JointDrive angularDrive[3];
    glm::vec3 targetPosition{0.0f};
    glm::vec3 targetVelocity{0.0f};
    glm::quat targetRotation{1, 0, 0, 0};
    glm::vec3 targetAngularVelocity{0.0f};
    bool operator==(const Setup&) const = default;
  };
  virtual Setup Describe() const = 0;

 protected:
  Joint() = default;
  Joint(const Joint& other);

 private:
  friend struct physics_detail::Access;
  Kind PhysicsKind() const override { return Kind::Joint; }
  physics_detail::JointState* state = nullptr;
};

/// A joint whose six axes are each locked, limited or free, with springs and drives. Axes: x is
/// `axis`, y is `secondaryAxis` (made square to x), z completes them, all in this object's axes.
/// Positions and targets measure this object's anchor relative to the connected anchor.
class ConfigurableJoint final : public Joint {
 public:
  VOLTRIX_COMPONENT(ConfigurableJoint)
  ConfigurableJoint() = default;
  ConfigurableJoint(const ConfigurableJoint&) = default;

  glm::vec3 axis{1, 0, 0};
  glm::vec3 secondaryAxis{0, 1, 0};
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  /// Metres each limited linear axis may move either way.
  float linearLimit = 0;
  /// Degrees: the x rotation's range, and the y and z rotations' (either way; y below 90).
  float lowAngularXLimit = 0, highAngularXLimit = 0, angularYLimit = 0, angularZLimit = 0;
  JointDrive xDrive, yDrive, zDrive;
  JointDrive angularXDrive, angularYDrive, angularZDrive;
  /// Metres along the joint axes.
  glm::vec3 targetPosition{0.0f};
  /// Metres per second along the joint axes.
  glm::vec3 targetVelocity{0.0f};
  /// Relative to the pose at which the joint was made.
  glm::quat targetRotation{1, 0, 0, 0};
  /// Radians per second about the joint axes.
  glm::vec3 targetAngularVelocity{0.0f};

  Setup Describe() const override;
  void VisitFields(FieldVisitor& visitor) override;
};

/// Holds the two bodies (or the body and the world) in their pose of the moment it is made.
class FixedJoint final : public Joint {
 public:
  VOLTRIX_COMPONENT(FixedJoint)
  FixedJoint() = default;
  FixedJoint(const FixedJoint&) = default;
  Setup Describe() const override { return Setup{}; }
};

}  // namespace voltrix
