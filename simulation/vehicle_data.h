#pragma once
// The vehicle catalogue: the vehicles the player can drive and the handling of their classes.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace voltrix {

/// A vehicle class; its value is the index into `vehicletypes`.
enum class VehicleType : std::int32_t { muscle = 0, offroad = 1, van = 2, sedan = 3, utility = 4, super = 5 };

/// One catalogue entry; a vehicle's number is its index in the catalogue.
struct VehicleData {
  /// The vehicle's model with its wheels ("FR", "FL", "BR", "BL"), body (tagged "Body") and
  /// collision part ("Col"); copied at spawn.
  Handle<GameObject> modelTemplate;
  /// Display name; contains neither ";" nor "_" (solution records are split at them).
  std::string name;
  /// Handling class.
  VehicleType type = VehicleType::muscle;
  /// Body colour until the player chooses one (RGBA, 0..1).
  glm::vec4 defaultColor{1.0f};
  /// Name of the engine loop the engine sound plays.
  std::string engineSound;
  /// Engine-sound pitch at rest and at full revs.
  float minPitch = 0.4f;
  float maxPitch = 2.0f;
  /// Awards that unlock the vehicle; 0 means no award requirement.
  std::int32_t starUnlockAmount = 0;
  /// A special achievement that unlocks the vehicle; empty means none.
  std::string howToUnlock;
};

/// Handling of one vehicle class.
struct VehicleStats {
  VehicleType type = VehicleType::muscle;
  /// Drive force per grounded wheel at full throttle, newtons.
  float maxMotorTorque = 0.0f;
  /// Front-wheel angle at full steering, degrees.
  float maxSteeringAngle = 0.0f;
  /// Speed above which no drive force is applied, units per second.
  float maxSpeed = 0.0f;
  /// Brake coefficient; negative so that braking opposes motion.
  float maxBrake = 0.0f;
};

}  // namespace voltrix
