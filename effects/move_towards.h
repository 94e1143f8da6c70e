#pragma once
// Stepping and easing helpers shared by the effects.
#include <algorithm>
#include <cmath>

namespace voltrix {

/// `current` moved toward `target` by at most `maxDelta` (never past it); lands on `target`
/// exactly once within reach.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

/// `a` + (`b` − `a`) × t with t clamped to 0..1.
inline float LerpClamped(float a, float b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace voltrix
