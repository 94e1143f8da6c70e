#pragma once
// Rigid bodies: a Bullet body made from the colliders on its object and the children below it.
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_component.h"

namespace voltrix {

namespace physics_detail {
struct BodyState;
}  // namespace physics_detail

/// How a body guards against passing through thin colliders at speed.
enum class CollisionDetectionMode {
  Discrete,           ///< contacts only at the end of each step
  /// Also a sphere inside the body's shape (around the middle of its bounds, wherever the centre
  /// of mass is) swept along each step's motion: where the body would pass through something it
  /// collides with, the step's motion stops at it.
  Continuous,
  ContinuousDynamic,  ///< the same as Continuous in this layer
};

/// Whether drawing may smooth the body's pose between steps (never the physics or the transform).
enum class RigidbodyInterpolation { None, Interpolate };

/// How a force argument is read.
enum class ForceMode {
  Force,           ///< newtons, acting over the next step
  Acceleration,    ///< metres per second squared, times the mass, over the next step
  Impulse,         ///< N·s, changing the velocity at once
  VelocityChange,  ///< metres per second, changing the velocity at once
};

/// A rigid body. Every collider on this object and on children that have no nearer body of
/// their own joins it (a compound); its transform and the Bullet body are kept in step both ways:
/// each step writes the simulated pose into the transform, and a transform moved by anything else
/// teleports the body at the next step. Settings below are read at the next step; the body's own
/// operations (velocity, forces, centre of mass) apply pending settings first, so setting
/// `isKinematic = false` and then adding a force works.
class RigidBody final : public PhysicsComponent {
 public:
  VOLTRIX_COMPONENT(RigidBody)
  RigidBody() = default;
  /// Copies settings; the copy starts at rest.
  RigidBody(const RigidBody& other);
  RigidBody& operator=(const RigidBody&) = delete;

  /// Kilograms, above 0.
  float mass = 1.0f;
  /// Per second: each step multiplies the velocity by 1 / (1 + dt × drag).
  float drag = 0.0f;
  /// Per second, the same for the angular velocity.
  float angularDrag = 0.05f;
  bool useGravity = true;
  /// Moved only by MovePosition/MoveRotation or its transform; pushes dynamic bodies, feels
  /// nothing.
  bool isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  /// Solver iterations; a world uses the largest value among its bodies (Bullet has one count
  /// per world), and a joint the larger of its two bodies'.
  int solverIterations = 6;
  /// Radians per second; the angular velocity is clamped to it every step.
  float maxAngularVelocity = 7.0f;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

  /// World velocity in units per second.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  /// World angular velocity in radians per second.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& angularVelocity);
  /// Velocity of the body's material at a world point, units per second.
  glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

  /// A force through the centre of mass. Kinematic bodies ignore forces.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// A force at a world point: also turns the body.
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  /// Forces at one world point, one after another: the same as an AddForceAtPosition call for
  /// each in turn, for a fraction of the cost.
  void AddForcesAtPosition(std::span<const glm::vec3> forces, const glm::vec3& worldPoint,
                           ForceMode mode = ForceMode::Force);
  /// A world torque, N·m (or N·m·s for Impulse).
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  /// Centre of mass in the object's own axes, metres (the object's scale does not apply):
  /// computed from the colliders' volumes unless set.
  glm::vec3 CenterOfMass() const;
  /// Fixes the centre of mass; the inertia is taken about it.
  void SetCenterOfMass(const glm::vec3& localPoint);
  /// Back to the centre of mass of the colliders.
  void ResetCenterOfMass();
  bool AutomaticCenterOfMass() const { return automaticCenterOfMass; }
  /// The centre of mass in world space.
  glm::vec3 WorldCenterOfMass() const;

  /// Kinematic: moves to this world position during the next step, so whatever it touches gets
  /// its velocity. Dynamic: a teleport at the next step.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);
  /// The body's pose as the physics holds it (the transform's, between steps).
  glm::vec3 Position() const;
  glm::quat Rotation() const;

  /// True while Bullet has put the body to sleep; forces and velocity changes wake it.
  bool IsSleeping() const;
  void WakeUp();

  /// For drawing only: with interpolation on, the pose `alpha` (0..1) of the way from the pose
  /// before the last step to the pose after it; otherwise the transform's pose.
  void DrawPose(float alpha, glm::vec3& position, glm::quat& rotation) const;

  void VisitFields(FieldVisitor& visitor) override;

 private:
  friend struct physics_detail::Access;
  Kind PhysicsKind() const override { return Kind::Body; }

  glm::vec3 centerOfMass{0.0f};
  bool automaticCenterOfMass = true;
  physics_detail::BodyState* state = nullptr;
  // Velocities kept while the body has no Bullet body (not in a world).
  glm::vec3 restingVelocity{0.0f};
  glm::vec3 restingAngularVelocity{0.0f};
};

}  // namespace voltrix
