#pragma once
// Clips whose sound a test can predict.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace voltrix::audio_test {

constexpr int kRate = 22050;

/// A sine of `hz` at full scale lasting `seconds`.
inline AudioClipPtr Sine(float hz, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
  return AudioClip::Create("sine", kRate, std::move(s));
}

}  // namespace voltrix::audio_test
