#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/util/random.h"

namespace voltrix {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

void Normalise(std::vector<float>& samples, float peak) {
  float highest = 0.0f;
  for (float s : samples) highest = std::max(highest, std::fabs(s));
  if (highest <= 0.0f) return;
  for (float& s : samples) s *= peak / highest;
}

// Coefficient of a one-pole low-pass at `hz`.
float OnePole(float hz) {
  return static_cast<float>(1.0 - std::exp(-kTwoPi * hz / kSynthSampleRate));
}

}  // namespace

AudioClipPtr SynthEngineLoop(std::string name, const EngineVoice& voice, float seconds) {
  // A whole number of samples per firing period and an even number of periods, so every
  // harmonic (and the half-rate beat) ends where it began and the loop joins cleanly.
  const int period = std::max(8, static_cast<int>(std::lround(kSynthSampleRate / voice.firingFrequency)));
  int periods = std::max(2, static_cast<int>(std::lround(seconds * kSynthSampleRate / period)));
  periods += periods % 2;
  const int length = period * periods;

  Random random(voice.seed);
  std::vector<float> pulseGain(static_cast<std::size_t>(periods));
  for (float& g : pulseGain) g = 1.0f - voice.roughness * random.Value();

  // Harmonics of the firing rate, fading by brightness; odd ones a little stronger (a throaty
  // exhaust rather than a pure buzz).
  const int harmonics = std::max(1, period / 3);
  const double fade = 0.35 + 0.6 * std::clamp(voice.brightness, 0.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double phase = static_cast<double>(i % period) / period;
    double s = 0.0;
    double amplitude = 1.0;
    for (int k = 1; k <= std::min(harmonics, 24); ++k) {
      s += amplitude * (k % 2 ? 1.0 : 0.7) * std::sin(kTwoPi * k * phase);
      amplitude *= fade;
    }
    const double halfPhase = static_cast<double>(i % (2 * period)) / (2 * period);
    s += voice.rumble * 1.2 * std::sin(kTwoPi * halfPhase);
    // The whine ratio rounds to a whole harmonic of the loop so it also repeats exactly.
    const double ratio = std::max(1.0, std::round(static_cast<double>(voice.whineRatio)));
    s += voice.whine * 0.8 * std::sin(kTwoPi * ratio * phase);
    samples[static_cast<std::size_t>(i)] = static_cast<float>(s) * pulseGain[static_cast<std::size_t>(i / period)];
  }
  Normalise(samples, 0.9f);
  return AudioClip::Create(std::move(name), kSynthSampleRate, std::move(samples));
}

AudioClipPtr SynthNoiseLoop(std::string name, float seconds, float lowHz, float highHz,
                            float squealHz, std::int32_t seed) {
  const int length = std::max(64, static_cast<int>(std::lround(seconds * kSynthSampleRate)));
  const int fadeLength = length / 8;
  Random random(seed);
  const float low = OnePole(highHz);   // smooths above highHz
  const float high = OnePole(lowHz);   // the slow part removed below lowHz
  float lowState = 0.0f, highState = 0.0f;
  double squealPhase = 0.0;
  std::vector<float> raw(static_cast<std::size_t>(length + fadeLength));
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const float white = random.Range(-1.0f, 1.0f);
    lowState += low * (white - lowState);
    highState += high * (lowState - highState);
    float s = lowState - highState;
    if (squealHz > 0.0f) {
      const double t = static_cast<double>(i) / kSynthSampleRate;
      const double wobble = 1.0 + 0.03 * std::sin(kTwoPi * 5.0 * t);
      squealPhase += kTwoPi * squealHz * wobble / kSynthSampleRate;
      s += 0.25f * static_cast<float>(std::sin(squealPhase));
    }
    raw[i] = s;
  }
  // Cross-fade the tail over the head so the last sample runs on into the first.
  std::vector<float> samples(raw.begin(), raw.begin() + length);
  for (int i = 0; i < fadeLength; ++i) {
    const float t = static_cast<float>(i) / fadeLength;
    samples[static_cast<std::size_t>(i)] =
        raw[static_cast<std::size_t>(i)] * t + raw[static_cast<std::size_t>(length + i)] * (1.0f - t);
  }
  Normalise(samples, 0.9f);
  return AudioClip::Create(std::move(name), kSynthSampleRate, std::move(samples));
}

AudioClipPtr SynthThump(std::string name, float frequency, float seconds, float noise,
                        std::int32_t seed) {
  const int length = std::max(16, static_cast<int>(std::lround(seconds * kSynthSampleRate)));
  Random random(seed);
  const float smooth = OnePole(frequency * 6.0f);
  float noiseState = 0.0f;
  double phase = 0.0;
  std::vector<float> samples(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / length;
    const double envelope = std::exp(-6.0 * t) * std::min(1.0, i / 40.0);  // 2 ms attack
    phase += kTwoPi * frequency * (1.0 - 0.33 * t) / kSynthSampleRate;
    noiseState += smooth * (random.Range(-1.0f, 1.0f) - noiseState);
    const double burst = noise * noiseState * std::exp(-20.0 * t) * 3.0;
    samples[static_cast<std::size_t>(i)] = static_cast<float>(envelope * std::sin(phase) + burst);
  }
  Normalise(samples, 0.9f);
  return AudioClip::Create(std::move(name), kSynthSampleRate, std::move(samples));
}

}  // namespace voltrix
