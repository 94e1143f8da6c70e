#pragma once
// The content of car programs: the command-type table, the bounds of command time, the fixed
// physics step, the lamp materials. Read from content/data/programs.json.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// One command type as the content gives it.
struct CommandTypeContent {
  std::string name;
  /// Full strength, signed (negative steering steers left, negative throttle reverses).
  float maxStrength = 0.0f;
  /// The control: 0 throttle, 1 steering, 2 brake.
  int type = 0;
  bool hasStrength = false;
  glm::vec4 displayColor{1.0f};
  std::string symbol;
};

/// A lamp material: dark colour, and the emission colour shown while it is lit.
struct LampContent {
  std::string name;
  std::string shader;
  glm::vec4 color{1.0f};
  glm::vec4 emissionColor{1.0f};
};

/// Everything programs.json holds.
struct ProgramContent {
  /// The fixed physics step, seconds (> 0).
  float fixedStep = 0.02f;
  /// Longest command time and step of the time buttons, seconds (both > 0).
  float maxTime = 0.0f;
  float timeIncrement = 0.0f;
  /// Half period of the turn-signal blinking, seconds (> 0).
  float turnFlashSpeed = 0.0f;
  /// Duration of the reorder animation, seconds (≥ 0).
  float swapSpeed = 0.0f;
  glm::vec4 noCommandColor{1.0f};
  std::string noCommandIcon;
  /// At least one entry; entry 0 is the type a fresh command starts with.
  std::vector<CommandTypeContent> programTypes;
  LampContent brakeLights, rTurnSignal, lTurnSignal;
};

/// A content read: the content, or the error naming file, field and problem.
struct ProgramContentRead {
  std::optional<ProgramContent> content;
  std::string error;
};

/// Reads and checks a programs.json text; `file` names it in errors.
[[nodiscard]] ProgramContentRead ParseProgramContent(const std::string& text, const std::string& file);
/// Reads and checks a programs.json file.
[[nodiscard]] ProgramContentRead LoadProgramContent(const std::filesystem::path& file);
/// The game's content folder, found when the game runs: "content" beside the executable when
/// it holds the content (an installed game), else this source tree's content/data. A --content
/// option of the executables goes before both.
std::filesystem::path ContentFolder();

}  // namespace voltrix
