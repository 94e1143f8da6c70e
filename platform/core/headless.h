#pragma once
// The engine loop on a virtual clock: frames of a fixed real length, as fast as the CPU allows.
#include <functional>

#include "platform/core/engine.h"

namespace voltrix {

/// Drives an engine without a window at a chosen frame rate.
class HeadlessDriver {
 public:
  explicit HeadlessDriver(Engine& engine, float framesPerSecond = 60.0f)
      : engine(engine), frameSeconds(1.0f / framesPerSecond) {}
  /// Runs `frames` frames.
  void RunFrames(long frames);
  /// Runs until the condition holds after a frame, at most `maxFrames`; true if it held.
  [[nodiscard]] bool RunUntil(const std::function<bool()>& condition, long maxFrames);
  /// Runs frames covering `seconds` of real (virtual) time.
  void RunSeconds(float seconds);
  float FrameSeconds() const { return frameSeconds; }

 private:
  Engine& engine;
  float frameSeconds;
};

}  // namespace voltrix
