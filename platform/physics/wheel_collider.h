#pragma once
// A simulated wheel: a ray-cast suspension with a spinning tyre of its own, stepped inside its
// world's physics step. The wheel hangs below its object along the object's down axis; where
// the ray meets the ground the suspension pushes the body up, the tyre's grip pushes it along
// and across the road, and motor and brake torques act on the tyre's spin.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace voltrix {

class RigidBody;

/// How a tyre grips in one direction (along its rolling direction, or across it). The grip is
/// a friction coefficient: the largest force the tyre passes on, over its load.
struct WheelGrip {
  /// Grip while the tyre holds the road.
  float grip = 1.0f;
  /// Grip once it slides at `slideSpeed` or faster; between, the grip falls evenly.
  float slideGrip = 0.8f;
  /// Slip speed, units per second, at which the tyre has broken away.
  float slideSpeed = 2.0f;
  /// Across the tyre: the share of the sideways slide (0..1) it takes out in one step while it
  /// holds; 1 is a tyre that never creeps, less lets it drift a little as real rubber does.
  float stiffness = 1.0f;

  /// The grip at a slip speed.
  float At(float slipSpeed) const;
};

/// The spring and damper of a wheel's suspension.
struct WheelSuspension {
  /// Newtons per unit of compression (measured from the fully extended wheel).
  float spring = 35000.0f;
  /// Newton seconds per unit: how hard the damper resists the compression's change.
  float damper = 4500.0f;
};

/// Where and how a wheel touched the ground in the last step.
struct WheelHit {
  glm::vec3 point{0.0f};        ///< world point of contact
  glm::vec3 normal{0.0f};       ///< unit ground normal there
  glm::vec3 forwardDir{0.0f};   ///< unit rolling direction along the ground, steering included
  glm::vec3 sidewaysDir{0.0f};  ///< unit direction across it, to the wheel's right
  float force = 0.0f;           ///< suspension force, newtons
  /// Tyre surface speed minus ground speed along `forwardDir`, units per second (positive while
  /// the wheel spins faster than it rolls).
  float forwardSlip = 0.0f;
  /// Speed of the contact across `sidewaysDir`, units per second.
  float sidewaysSlip = 0.0f;
  Handle<Collider> collider;  ///< what the wheel stands on
};

/// One wheel of the nearest rigid body on its object or above it. Settings are read at every
/// step. Its object's position is the top of the suspension (the wheel's centre at full
/// compression); the wheel hangs `suspensionDistance` below it at full extension. The object's
/// forward axis, turned by `steerAngle` about its up axis, is the rolling direction.
///
/// Each step of its world, before the bodies move: the ray finds the ground within
/// `suspensionDistance` + `radius`; the spring and damper push along the ground's normal at the
/// contact, and the tyre along the ground: motor torque over the radius drives, brake torque over
/// the radius holds the body back (never past a stop), and sideways the tyre stops the slide,
/// each within the grip the load allows. While the tyre grips it rolls with the road; once the
/// push it is asked for exceeds its grip it spins or locks on its own inertia, ½·mass·radius²
/// (as it does in the air). The other body of the contact, if it moves, gets the opposite push.
/// The wheel draws nothing; GetWorldPose places a visible wheel.
class WheelCollider final : public Component {
 public:
  VOLTRIX_COMPONENT(WheelCollider)
  WheelCollider() = default;
  /// Copies settings; the copy's wheel starts still and in the air.
  WheelCollider(const WheelCollider& other);
  ~WheelCollider() override;

  /// Tyre radius, units (> 0).
  float radius = 0.35f;
  /// Mass of wheel and tyre, kilograms (> 0): it sets the spin inertia.
  float mass = 20.0f;
  /// Suspension travel, units (> 0).
  float suspensionDistance = 0.3f;
  WheelSuspension suspensionSpring;
  WheelGrip forwardFriction;
  WheelGrip sidewaysFriction{1.0f, 0.75f, 2.0f, 1.0f};
  /// Drive torque on the tyre, newton metres (negative drives backwards).
  float motorTorque = 0.0f;
  /// Brake torque, newton metres (≥ 0): it opposes the tyre's spin.
  float brakeTorque = 0.0f;
  /// Yaw of the rolling direction about the object's up axis, degrees; positive turns right.
  float steerAngle = 0.0f;
  /// Layers the ray sees.
  int layerMask = kAllLayers;

  /// True when the ray met the ground in the last step.
  bool isGrounded() const { return grounded; }
  /// The tyre's spin, revolutions per minute (positive rolls forward).
  float rpm() const;
  /// The last step's contact; false (and `hit` untouched) while the wheel is in the air.
  bool GetGroundHit(WheelHit& hit) const;
  /// Where the wheel's centre is and how it is turned (steering and spin) after the last step.
  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
  /// The body it holds up, or null.
  RigidBody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  friend struct WheelStep;
  float angularVelocity = 0.0f;  // radians per second
  float spinAngle = 0.0f;        // degrees, for the visible wheel
  float compression = 0.0f;      // units, 0 in the air
  float hitDistance = 0.0f;      // units from the object along its down axis
  bool grounded = false;
  WheelHit lastHit;
  bool registered = false;
};

}  // namespace voltrix
