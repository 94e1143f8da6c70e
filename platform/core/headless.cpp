/*
 * Steps an engine by a constant frame time, counting frames instead of reading a clock.
 */
#include "platform/core/headless.h"

#include <cmath>

namespace voltrix {

void HeadlessDriver::RunFrames(long frames) {
  for (long i = 0; i < frames; ++i) engine.Frame(frameSeconds);
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& condition, long maxFrames) {
  for (long i = 0; i < maxFrames; ++i) {
    engine.Frame(frameSeconds);
    if (condition()) return true;
  }
  return false;
}

// Rounds to whole frames: at 0.1 s a frame, 0.26 s runs 3 of them.
void HeadlessDriver::RunSeconds(float seconds) {
  RunFrames(static_cast<long>(std::lround(seconds / frameSeconds)));
}

}  // namespace voltrix
