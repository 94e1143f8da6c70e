#pragma once
// Clips made in code: engine notes, tyre and scrape noise, thumps. Every one is the same on
// every build (noise from the game's own seeded generator), and loops join without a click.
#include <cstdint>
#include <string>

#include "platform/audio/audio_clip.h"

namespace voltrix {

/// Samples per second of the synthesised clips.
inline constexpr int kSynthSampleRate = 22050;

/// The character of an engine note at pitch 1 (idle); the engine sound raises the pitch with
/// the revs.
struct EngineVoice {
  float firingFrequency = 45.0f;  ///< Hz: combustion pulses per second at idle
  float brightness = 0.5f;        ///< 0..1: how slowly the upper harmonics fade (0 muffled, 1 rasp)
  float rumble = 0.3f;            ///< 0..1: level of the half-rate beat of uneven firing (V8 burble)
  float roughness = 0.2f;         ///< 0..1: pulse-to-pulse variation of loudness
  float whine = 0.0f;             ///< 0..1: a high steady tone (electric motor, supercharger)
  float whineRatio = 12.0f;       ///< the whine's frequency as a multiple of the firing frequency
  std::int32_t seed = 1;          ///< the roughness's random draws
};

/// A looping engine note about `seconds` long (a whole, even number of firing periods).
AudioClipPtr SynthEngineLoop(std::string name, const EngineVoice& voice, float seconds = 1.0f);

/// Looping noise between `lowHz` and `highHz` (first-order filters), peak 0.9; `squealHz` > 0
/// adds a wavering tyre squeal tone at that frequency.
AudioClipPtr SynthNoiseLoop(std::string name, float seconds, float lowHz, float highHz,
                            float squealHz, std::int32_t seed);

/// A one-shot knock: a tone at `frequency` Hz falling by a fifth, with a burst of noise
/// (`noise` 0..1), dying away over `seconds`.
AudioClipPtr SynthThump(std::string name, float frequency, float seconds, float noise,
                        std::int32_t seed);

}  // namespace voltrix
