#pragma once
// The command model of a car program: one command holds one of the car's three controls at a
// strength for a number of seconds; the command-type table says what the editor offers.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// The control a command drives (`CarProgram::type`). Other values drive nothing.
enum ProgramControl : int { kThrottle = 0, kSteering = 1, kBrake = 2 };

/// One command. A new one has every field zero.
struct CarProgram {
  /// The control driven: 0 throttle, 1 steering, 2 brake; any other value drives nothing.
  int type = 0;
  /// The value written to that control while the command is in force: a signed fraction that
  /// the vehicle controller scales by its own maxima (negative steering steers left).
  float amount = 0.0f;
  /// How long the command is in force, seconds of simulated time.
  float time = 0.0f;
  /// Index of the command-type table entry the command was made from (name, colour, symbol).
  int programType = 0;

  friend bool operator==(const CarProgram&, const CarProgram&) = default;
};

/// One entry of the command-type table.
struct ProgramTypes {
  /// Display name (editor button, program list, current-command display).
  std::string name;
  /// Full strength: the `amount` a command of this type gets when the type is chosen. Signed.
  float maxStrength = 0.0f;
  /// The control (0, 1 or 2) that commands of this type drive.
  int type = 0;
  /// Whether the player may step the strength of commands of this type.
  bool hasStrength = false;
  /// Colour of the type's button, list rows and current-command display (RGBA, 0..1).
  glm::vec4 displayColor{1.0f};
  /// Name of the type's icon sprite.
  std::string symbol;
};

/// The three strengths the editor offers for a type with full strength m, each product in
/// single precision: m × 0.33, m × 0.66 and m. The editor's ring and every test of the level in
/// use compare exactly against these values.
inline float StrengthLow(float maxStrength) { return maxStrength * 0.33f; }
inline float StrengthMid(float maxStrength) { return maxStrength * 0.66f; }

/// A program: commands in the order they run.
using CarProgramList = std::vector<CarProgram>;

}  // namespace voltrix
