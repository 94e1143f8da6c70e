/*
 * Keeps debug lines in a list per thread, so lines added on one thread are not seen from another.
 * Drawing reads the list, then prunes it.
 */
#include "platform/render/debug_lines.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace voltrix {

namespace {
std::vector<DebugLine>& Lines() {
  thread_local std::vector<DebugLine> lines;
  return lines;
}
}  // namespace

void DebugLines::DrawLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color,
                          float seconds) {
  auto& lines = Lines();
  // Dropping a quarter (16384) at once avoids shifting the whole list on each further call.
  if (lines.size() >= kMaxLines) lines.erase(lines.begin(), lines.begin() + kMaxLines / 4);
  const float now = Engine::Exists() ? Time::GameTime() : 0.0f;
  // With 0 seconds, `until` equals now, and the `<=` in EndFrame removes the line.
  lines.push_back({from, to, color, now + std::max(seconds, 0.0f)});
}

void DebugLines::DrawRay(const glm::vec3& start, const glm::vec3& direction, const glm::vec4& color,
                         float seconds) {
  DrawLine(start, start + direction, color, seconds);
}

const std::vector<DebugLine>& DebugLines::Pending() { return Lines(); }

void DebugLines::EndFrame(float now) {
  std::erase_if(Lines(), [now](const DebugLine& line) { return line.until <= now; });
}

void DebugLines::Clear() { Lines().clear(); }

}  // namespace voltrix
