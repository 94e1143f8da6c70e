#pragma once
// The earlier car component: it drives the platform's wheel colliders (motor torque, brake
// torque and steering angle on simulated wheels) rather than the four ray-cast wheels of
// VehicleController2. One set of handling values serves every vehicle it spawns, and an
// anti-roll bar per axle ties the two wheels of the axle together.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/skid_marks.h"
#include "simulation/vehicle_models.h"

namespace voltrix {

/// One axle: its two wheel colliders and the visible wheels they place.
struct AxleInfo {
  Handle<WheelCollider> leftWheel;
  Handle<Transform> leftVWheel;
  Handle<WheelCollider> rightWheel;
  Handle<Transform> rightVWheel;
  /// The axle is driven.
  bool motor = false;
  /// The axle steers.
  bool steering = false;
};

/// A vehicle this controller can spawn.
struct VehicleInfo {
  std::string vehicleName;
  /// The vehicle's model: wheels "FR", "FL", "BR", "BL" and a collision part "Col".
  Handle<GameObject> vehicleTemplate;
};

/// Drives one car on wheel colliders. Nothing runs until SpawnVehicle.
class VehicleController final : public Component {
 public:
  VOLTRIX_COMPONENT(VehicleController)
  VehicleController() = default;
  VehicleController(const VehicleController&) = default;

  std::vector<VehicleInfo> vehicles;
  int selectedVehicle = 0;
  /// The spawned model and its collision part.
  Handle<GameObject> currentVehicle;
  Handle<GameObject> currentCol;
  /// The model's root: tilted for effect.
  Handle<Transform> vehicleBody;
  /// Index 0 the front axle, 1 the back axle.
  std::vector<AxleInfo> axleInfos;
  /// Sideways offset between a wheel collider and its visible wheel, units.
  float wheelOffset = 0.0f;
  /// Motor torque at full throttle, newton metres per driven wheel.
  float maxMotorTorque = 0.0f;
  /// Wheel angle at full steering, degrees.
  float maxSteeringAngle = 0.0f;
  /// Speed that scales the body pitch, units per second.
  float maxSpeed = 0.0f;
  /// Revolutions per minute of a driven wheel above which the throttle is cleared.
  float maxRPM = 0.0f;
  /// Brake torque at full brake, newton metres per wheel.
  float maxBrake = 0.0f;
  /// Body tilt tuning.
  float bodyThrottleRotate = 0.0f;
  float bodyTiltSpeed = 0.0f;
  float bodySteerRotate = 0.0f;
  Handle<RigidBody> thisRigid;
  /// Kept with the template; no operation reads it.
  glm::vec3 centerOfMass{0.0f};
  /// Control inputs; positive steering steers right.
  float throttle = 0.0f;
  float steering = 0.0f;
  float brake = 0.0f;
  /// Body animation state.
  glm::vec3 lastPos{0.0f};
  glm::vec3 vel{0.0f};
  glm::vec3 localVel{0.0f};
  float bodyTilt = 0.0f;
  bool spawned = false;
  /// Every wheel touched the ground at the last tick.
  bool grounded = false;
  /// Holder of the laid skid marks (with its SkidMarks); detached from the car at start.
  Handle<GameObject> skidMarks;

  /// Tyre slip, units per second, above which a wheel lays a mark, and at which the mark is
  /// fully dark.
  float minSkidSlip = 2.5f;
  float maxSkidSlip = 8.0f;

  /// Builds the model of `selectedVehicle` and hangs the wheel colliders at its wheels.
  void SpawnVehicle();
  /// Holds the car still at the origin and takes the model away.
  void ResetVehicle();

  void Start() override;
  void OnDestroy() override;
  /// Wheel control: steering, motor with its rev limit, brake, the visible wheels.
  void FixedUpdate() override;
  /// Body animation.
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  // Per wheel (left front, right front, left back, right back): the last skid-mark section.
  int lastSkids[4] = {-1, -1, -1, -1};
  void LaySkid(int index, const WheelCollider& wheel);
};

/// The anti-roll bar of one axle: a wheel pressed up twists the bar, which presses the other
/// wheel's side down and this side up, so the body leans less in turns.
class AntiRoll final : public Component {
 public:
  VOLTRIX_COMPONENT(AntiRoll)
  AntiRoll() = default;
  AntiRoll(const AntiRoll&) = default;

  Handle<RigidBody> body;
  Handle<WheelCollider> wheelL;
  Handle<WheelCollider> wheelR;
  /// Newtons per unit of difference in travel (0 fully compressed, 1 fully extended).
  float antiRoll = 5000.0f;

  /// How far a wheel is out along its travel: 0 fully compressed, 1 fully extended or in the air.
  static float Travel(const WheelCollider& wheel);

  void FixedUpdate() override;
  void VisitFields(FieldVisitor& v) override;
};

/// Builds a car on wheel colliders (inactive, named "LegacyCar", tagged "Vehicle"): a body that
/// starts kinematic, a VehicleController with one model per vehicle of the catalogue (kept
/// inactive under a "LegacyVehicleModels" holder, lamps drawn in `lamps`), four wheel colliders
/// under the controller, a steered front axle and a driven back axle each with its anti-roll
/// bar, and a skid-mark holder. The handling is the controller's own, the same for every
/// vehicle.
GameObject* BuildLegacyVehicleTemplate(const VehicleContent& content, Transform* parent = nullptr,
                                       const VehicleLamps& lamps = {});

}  // namespace voltrix
