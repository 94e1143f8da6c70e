#include "platform/util/random.h"

#include <cassert>
#include <cmath>

namespace voltrix {

std::uint64_t SplitMix64Next(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15u;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

Random::Random(std::int32_t seed) {
  std::uint64_t expansion = static_cast<std::uint32_t>(seed);
  const std::uint64_t initState = SplitMix64Next(expansion);
  const std::uint64_t stream = SplitMix64Next(expansion);
  Seed(initState, stream);
}

Random Random::FromPcgSeed(std::uint64_t initState, std::uint64_t stream) {
  Random random;
  random.Seed(initState, stream);
  return random;
}

void Random::Seed(std::uint64_t initState, std::uint64_t stream) {
  state = 0;
  increment = (stream << 1) | 1u;
  NextUInt32();
  state += initState;
  NextUInt32();
}

std::uint32_t Random::NextUInt32() {
  const std::uint64_t old = state;
  state = old * 6364136223846793005u + increment;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rotation = static_cast<std::uint32_t>(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

int Random::Range(int min, int max) {
  if (min >= max) return min;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  // The high word of draw * span is a value in [0, span); the low word says where in its bucket
  // the draw fell. Draws whose low word lies below 2^32 mod span are the surplus that would make
  // some values more likely, so they are drawn again (fewer than one in two, and almost never for
  // small spans).
  std::uint64_t product = static_cast<std::uint64_t>(NextUInt32()) * span;
  auto low = static_cast<std::uint32_t>(product);
  if (low < span) {
    const std::uint32_t surplus = (0u - span) % span;
    while (low < surplus) {
      product = static_cast<std::uint64_t>(NextUInt32()) * span;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(min + static_cast<std::int64_t>(product >> 32));
}

float Random::Value() { return static_cast<float>(NextUInt32() >> 8) * 0x1p-24f; }

float Random::Range(float min, float max) {
  if (!(min < max)) return min;
  assert(std::isfinite(min) && std::isfinite(max) && "a random range needs finite bounds");
  // In double, so max - min cannot overflow; the float rounding of the sum can still land on max,
  // which the half-open range excludes.
  const double value = min + (static_cast<double>(max) - min) * Value();
  const auto result = static_cast<float>(value);
  return result < max ? result : std::nextafter(max, min);
}

}  // namespace voltrix
