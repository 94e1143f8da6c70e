#pragma once
// Sound clips: mono samples at a rate, shared by every source that plays them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voltrix {

/// A mono sound, samples -1..1 at `SampleRate()` per second. Never changes once made; shared by
/// pointer between sources (the device uploads it once).
class AudioClip {
 public:
  /// A clip of these samples (values outside -1..1 are clipped when played). `sampleRate` > 0.
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  /// Makes a shared clip.
  static std::shared_ptr<const AudioClip> Create(std::string name, int sampleRate,
                                                 std::vector<float> samples);

  const std::string& Name() const { return name; }
  /// Samples per second.
  int SampleRate() const { return sampleRate; }
  const std::vector<float>& Samples() const { return samples; }
  /// Seconds the clip lasts at pitch 1.
  double Length() const { return static_cast<double>(samples.size()) / sampleRate; }
  /// Unique among all clips ever made in this process.
  std::uint64_t Serial() const { return serial; }

 private:
  std::string name;
  int sampleRate;
  std::vector<float> samples;
  std::uint64_t serial;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace voltrix
