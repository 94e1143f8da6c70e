/*
 * Gives each sound clip a serial number unique in the process, under which the sound device keeps
 * the clip's uploaded buffer, and asks for that buffer's release when the clip is destroyed.
 */
#include "platform/audio/audio_clip.h"

#include <atomic>
#include <cassert>

#include "platform/audio/audio_backend.h"

namespace voltrix {
namespace {
// Clips are made on every engine's thread (the server verifies runs on several).
std::atomic<std::uint64_t> nextSerial{1};
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name(std::move(name)), sampleRate(sampleRate), samples(std::move(samples)),
      serial(nextSerial++) {
  // Length divides by the rate, so zero would leave the clip without a usable duration.
  assert(sampleRate > 0 && "an audio clip needs a positive sample rate");
}

AudioClip::~AudioClip() { audio_detail::ForgetClip(serial); }

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int sampleRate,
                                                   std::vector<float> samples) {
  return std::make_shared<const AudioClip>(std::move(name), sampleRate, std::move(samples));
}

}  // namespace voltrix
