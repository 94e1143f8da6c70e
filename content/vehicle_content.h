#pragma once
// The vehicle content: the catalogue with each vehicle's low-poly model (as primitives), the
// handling of the six vehicle classes, and the tuning every car shares (suspension, grip,
// brakes, skid marks). Read from content/data/vehicles.json.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// The vehicle class names, in class order (a class's number is its index here).
inline const std::vector<std::string> kVehicleClassNames = {"muscle", "offroad", "van",
                                                            "sedan",  "utility", "super"};

/// One primitive of a vehicle's body.
struct VehiclePartContent {
  /// "box", "wedge" (rising toward +z), "cylinder" or "cone" (standing along y).
  std::string shape;
  /// Box and wedge: edge lengths; cylinder and cone: (diameter, height, diameter), units.
  glm::vec3 size{1.0f};
  /// Centre in the model's axes, units (x right, y up, z forward; y 0 is the ground at rest).
  glm::vec3 position{0.0f};
  /// Euler angles, degrees.
  glm::vec3 rotation{0.0f};
  /// Surface: "paint" (the body colour) or one of the content's named finishes.
  std::string finish;
  /// Flat sides of cylinders and cones (3 or more).
  int sides = 12;
};

/// A vehicle's model: its wheels and collision box, and the primitives of its body.
struct VehicleModelContent {
  /// Wheel diameter and tyre width, units (> 0).
  float wheelDiameter = 0.7f;
  float wheelWidth = 0.3f;
  /// Half the distance between the left and right wheel centres, units (> 0).
  float halfTrack = 0.8f;
  /// Forward position of the front and back axles, units (front > back).
  float frontAxle = 1.2f;
  float backAxle = -1.2f;
  /// The collision box: size (> 0 each) and centre, units.
  glm::vec3 colliderSize{1.8f, 0.8f, 3.6f};
  glm::vec3 colliderCenter{0.0f, 0.7f, 0.0f};
  /// At least one part.
  std::vector<VehiclePartContent> parts;
};

/// One catalogue entry.
struct VehicleEntryContent {
  /// Contains neither ";" nor "_"; unique.
  std::string name;
  /// Class number (index into kVehicleClassNames), read from the class's name.
  int type = 0;
  glm::vec4 defaultColor{1.0f};
  /// Name of the engine loop.
  std::string engineSound;
  /// Engine-sound pitch at rest and at full revs (0 < min < max).
  float minPitch = 0.4f;
  float maxPitch = 2.0f;
  /// Awards that unlock it (≥ 0; 0: none needed).
  int starUnlockAmount = 0;
  /// The special achievement that unlocks it; empty: none.
  std::string howToUnlock;
  VehicleModelContent model;
};

/// Handling of one class, in the class table's order.
struct VehicleClassContent {
  int type = 0;
  /// Drive force per grounded wheel at full throttle, newtons (> 0).
  float maxMotorTorque = 0.0f;
  /// Front-wheel angle at full steering, degrees (> 0).
  float maxSteeringAngle = 0.0f;
  /// Speed above which no drive force is applied, units per second (> 0).
  float maxSpeed = 0.0f;
  /// Brake coefficient (< 0, so that braking opposes motion).
  float maxBrake = 0.0f;
};

/// Values every car shares.
struct VehicleTuningContent {
  /// The chassis: kilograms (> 0), linear and angular drag per second (≥ 0).
  float mass = 1000.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  /// Speed below which braking holds harder (units per second, ≥ 0), and that force's
  /// coefficient (< 0).
  float fullStopThreshold = 0.0f;
  float fullStopForce = 0.0f;
  /// Body tilt for effect.
  float bodyThrottleRotate = 0.0f;
  float bodyBrakeRotate = 0.0f;
  float bodyTiltSpeed = 0.0f;
  float bodySteerRotate = 0.0f;
  /// Centre-of-mass shift in units of the collision box's height.
  glm::vec3 centerOfMass{0.0f};
  /// Suspension travel beyond the wheel size, units (> 0); spring force at full compression,
  /// newtons (> 0); damper coefficient (≥ 0).
  float suspensionDistance = 0.0f;
  float spring = 0.0f;
  float damp = 0.0f;
  /// Squared contact speed at or below which there is no sideways friction (≥ 0); friction
  /// factor (< 0); the friction curve's keys (slip speed, factor), increasing slip, ≥ 1 key.
  float frictionSleepVelocity = 0.0f;
  float dynamicFriction = 0.0f;
  std::vector<glm::vec2> frictionCurve;
  /// Sideways speed above which wheels skid (≥ 0) and the speed of a fully opaque mark (> 0).
  float minSkidVelocity = 0.0f;
  float maxSkidVelocity = 1.0f;
  /// Skid marks kept at once (≥ 2), their width (> 0), and the seconds they stay at full
  /// strength and take to fade (≥ 0, > 0).
  int skidMarkSections = 2048;
  float skidMarkWidth = 0.3f;
  float skidFadeDelay = 20.0f;
  float skidFadeDuration = 10.0f;
};

/// Everything vehicles.json holds.
struct VehicleContent {
  VehicleTuningContent tuning;
  /// Exactly one entry per class, in class order.
  std::vector<VehicleClassContent> vehicletypes;
  /// The named finishes of model parts (glass, tyres, lamps...): colour RGBA 0..1.
  std::map<std::string, glm::vec4> finishes;
  /// At least one vehicle.
  std::vector<VehicleEntryContent> vehicles;
};

/// A content read: the content, or the error naming the file, the object and the field.
struct VehicleContentRead {
  std::optional<VehicleContent> content;
  std::string error;
};

/// Reads and checks a vehicles.json text; `file` names it in errors.
[[nodiscard]] VehicleContentRead ParseVehicleContent(const std::string& text, const std::string& file);
/// Reads and checks a vehicles.json file.
[[nodiscard]] VehicleContentRead LoadVehicleContent(const std::filesystem::path& file);

}  // namespace voltrix
