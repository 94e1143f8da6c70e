#pragma once
// WAV files: clips shipped with the game, and clips written out to listen to a synthesised one.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace voltrix {

/// A decoded clip, or why there is none.
struct WavResult {
  AudioClipPtr clip;  ///< null on failure
  std::string error;  ///< a sentence naming what is wrong, empty on success
  bool Ok() const { return clip != nullptr; }
};

/// Decodes RIFF WAVE bytes: PCM of 8, 16, 24 or 32 bits or 32-bit float, any channel count
/// (mixed down to mono by averaging).
[[nodiscard]] WavResult DecodeWav(std::span<const std::uint8_t> bytes, std::string name);
/// Reads and decodes a WAV file; the clip is named after the file's stem.
[[nodiscard]] WavResult LoadWav(const std::filesystem::path& path);
/// The clip as a 16-bit mono PCM WAV file's bytes.
std::vector<std::uint8_t> EncodeWav(const AudioClip& clip);

}  // namespace voltrix
