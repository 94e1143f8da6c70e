#pragma once
// The proving ground: a large flat ground on which one vehicle of the catalogue drives one
// program through the game's own program runner, stepped by fixed steps exactly as in a level.
// Used to tune the handling, to test it, and by `voltrix-sim drive`.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

class GameObject;
class VehicleController2;

/// What to drive, and how fast the frames and the game clock run around it.
struct DriveOptions {
  /// The vehicle's name (case-insensitive) or its number in the catalogue.
  std::string vehicle;
  /// Program text, "type,amount,time,programType:" per command; at least one command.
  std::string program;
  /// Simulation time to record after the car is placed, seconds of game time (> 0).
  float seconds = 10.0f;
  /// Frames per second of the headless loop (> 0); never changes the simulation.
  float frameRate = 60.0f;
  /// The game's time scale (> 0), as fast-forward sets it; never changes the simulation.
  float timeScale = 1.0f;
  /// Called once at the end, while the scene still stands, with the car's object (to render
  /// a picture); may be empty.
  std::function<void(GameObject& car, VehicleController2& controller)> atEnd;
};

/// The car's state after one fixed step.
struct DriveStep {
  int step = 0;
  /// Seconds of simulation: step × the fixed step.
  float time = 0.0f;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  /// Heading about the up axis, degrees in [0, 360).
  float yaw = 0.0f;
  bool grounded = false;
  /// The controller's speed measure and skid average of the step.
  float magnitude = 0.0f;
  float averageSkid = 0.0f;
};

/// The outcome of one drive.
struct DriveReport {
  /// Empty when the drive ran; otherwise one sentence saying what was wrong with the options.
  std::string error;
  /// The error is the content's (a broken file), not an option's.
  bool brokenContent = false;
  /// The catalogue name of the vehicle driven.
  std::string vehicle;
  /// Fixed steps recorded.
  int steps = 0;
  /// The fixed step, seconds.
  float fixedStep = 0.0f;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float yaw = 0.0f;
  /// Highest speed reached, units per second.
  float maxSpeed = 0.0f;
  /// Length of the path driven, units.
  float distance = 0.0f;
  /// Skid-mark sections laid and still kept.
  int skidSections = 0;
  /// The class's speed limit.
  float classMaxSpeed = 0.0f;
  /// One entry per fixed step, in order.
  std::vector<DriveStep> trace;

  /// True when the drive ran.
  bool Ok() const { return error.empty(); }
};

/// Drives the program on the proving ground and reports the run. Loads the game's content
/// (programs.json, vehicles.json); an unknown vehicle or a bad program text gives an error.
[[nodiscard]] DriveReport RunProvingGround(const DriveOptions& options);

/// The report as one JSON object: vehicle, steps, position, velocity, yaw, maxSpeed, distance,
/// skidSections (numbers in their shortest exact form).
std::string DriveReportJson(const DriveReport& report);

/// The trace as CSV: a header, then one row per fixed step (step, time, position, velocity,
/// yaw, grounded), numbers in their shortest exact form so equal runs give equal bytes.
std::string DriveTraceCsv(const DriveReport& report);

}  // namespace voltrix
