#pragma once
// The game's one pseudo-random generator, the same draws on every build and standard library
// (the day's road is picked from it on every device alike).
//
// Algorithm: PCG32, "pcg32 XSH RR 64/32" (M. E. O'Neill's permuted congruential generator): a
// 64-bit linear congruential state (multiplier 6364136223846793005, an odd increment chosen by
// the stream) with the XSH RR output permutation: xorshift high bits, then a random rotation,
// giving 32 bits per step.
//
// Seeding from an int: the seed's 32-bit pattern, zero-extended to 64 bits, is the state of a
// SplitMix64 sequence (Steele, Lea and Flood; increment 0x9e3779b97f4a7c15); its first output is
// PCG32's initial state and its second the stream selector, fed to PCG32's reference seeding
// (state = 0, increment = 2 * stream + 1, step, state += initial state, step). So seeds 1 and 2
// give unrelated streams, not neighbouring states.
//
// Ranges use our own mapping, never std::uniform_int_distribution, whose draws differ between
// standard libraries.
#include <cstdint>

namespace voltrix {

/// One step of SplitMix64: advances `state` by 0x9e3779b97f4a7c15 and returns its mix.
std::uint64_t SplitMix64Next(std::uint64_t& state);

/// A seeded PCG32 generator. Copying it copies its position in the sequence.
class Random {
 public:
  /// The generator for an int seed, expanded by SplitMix64 as described above.
  explicit Random(std::int32_t seed);
  /// PCG32 seeded exactly as its reference code seeds it (pcg32_srandom_r(initState, stream)).
  static Random FromPcgSeed(std::uint64_t initState, std::uint64_t stream);

  /// The next 32 raw bits.
  std::uint32_t NextUInt32();

  /// A whole number in [min, max), every value equally likely (Lemire's multiply-shift with
  /// rejection, so there is no modulo bias even for ranges near 2^32). Returns min, drawing
  /// nothing, when min >= max.
  int Range(int min, int max);

  /// A float in [0, 1): the top 24 bits of one draw times 2^-24, so every value is a multiple of
  /// 2^-24 and each is equally likely.
  float Value();

  /// A float in [min, max) from one Value() draw; the bounds must be finite. Returns min, drawing
  /// nothing, when min >= max (or either is NaN).
  float Range(float min, float max);

 private:
  Random() = default;
  void Seed(std::uint64_t initState, std::uint64_t stream);

  std::uint64_t state = 0;
  std::uint64_t increment = 1;
};

}  // namespace voltrix
