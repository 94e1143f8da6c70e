#pragma once
// Developer lines: segments drawn over the scene for a while (wheel rays, forces).
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// A line waiting to be drawn.
struct DebugLine {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  glm::vec4 color{1.0f};
  float until = 0.0f;  ///< game time after which it is no longer drawn
};

/// Lines drawn by the renderer with depth testing; each lasts its duration, or one drawn frame.
class DebugLines {
 public:
  /// Draws a line from `from` to `to` for `seconds` of game time (0: the next drawn frame).
  static void DrawLine(const glm::vec3& from, const glm::vec3& to,
                       const glm::vec4& color = glm::vec4(1.0f), float seconds = 0.0f);
  /// Draws `direction` as a line from `start`.
  static void DrawRay(const glm::vec3& start, const glm::vec3& direction,
                      const glm::vec4& color = glm::vec4(1.0f), float seconds = 0.0f);
  /// The lines to draw now.
  static const std::vector<DebugLine>& Pending();
  /// Called after drawing: forgets the lines whose time is up at game time `now`.
  static void EndFrame(float now);
  static void Clear();
  /// Most lines kept when nothing draws them (headless): the oldest go first.
  static constexpr std::size_t kMaxLines = 65536;
};

}  // namespace voltrix
