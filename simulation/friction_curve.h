#pragma once
// A response curve: values at keys, straight lines between them, flat beyond the ends. The
// wheels read their sideways grip from one, keyed by slip speed.
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// A piecewise-linear curve through `keys` (x = input, y = value), held flat before the first
/// key and after the last. Keys are kept in increasing x.
struct FrictionCurve {
  /// The curve's points, increasing in x; an empty curve reads 0 everywhere.
  std::vector<glm::vec2> keys;

  /// The value at `x`.
  float Evaluate(float x) const {
    if (keys.empty()) return 0.0f;
    if (x <= keys.front().x) return keys.front().y;
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (x <= keys[i].x) {
        const glm::vec2 a = keys[i - 1], b = keys[i];
        const float span = b.x - a.x;
        if (span <= 0.0f) return b.y;
        return a.y + (b.y - a.y) * ((x - a.x) / span);
      }
    }
    return keys.back().y;
  }
};

}  // namespace voltrix
