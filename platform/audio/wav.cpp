/*
 * Turns WAV bytes into mono float clips and clips back into 16-bit WAV bytes. Decoding first walks
 * the chunks, noting the format and where the sample data lies, and checks the format and reads
 * samples after the walk, so the two chunks may come in either order. Bad input does not throw: it
 * comes back as a result with a null clip and a sentence for the reason. Loading from disk reads
 * the whole file and hands it to the same decoder. Encoding writes the plain 44-byte header
 * followed by the samples.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace voltrix {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before shifting; as an int, a value of 128 or more shifted
  // by 24 would not fit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

WavResult Fail(std::string message) { return {nullptr, std::move(message)}; }

// One sample of `bits` at `p` as -1..1.
float Sample(const std::uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    // Copied bytewise because a sample can start at any address, after chunks of any length.
    std::memcpy(&f, p, 4);
    // Infinity or NaN becomes silence, so it cannot spread into the average of its frame.
    return std::isfinite(f) ? f : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128; the wider formats are signed.
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      // Extends the sign from bit 23: 0xFFFFFF becomes -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    // This is the 32-bit case, as DecodeWav refuses other depths before it reads a sample.
    default: return static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
  }
}

}  // namespace

WavResult DecodeWav(std::span<const std::uint8_t> bytes, std::string name) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return Fail("\"" + name + "\" is not a WAV file (no RIFF WAVE header)");
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t at = 12;
  // Needs a full 8-byte chunk header, which also keeps the subtraction for the available bytes
  // from wrapping below zero.
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint64_t size = U32(chunk + 4);
    const std::uint64_t available = bytes.size() - at - 8;
    const std::size_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below reach to byte 16 of the chunk, so a shorter or cut-off one would be
      // read past its end.
      if (size < 16 || size > available) return Fail("\"" + name + "\" has a broken format chunk");
      format = U16(bytes.data() + body);
      channels = U16(bytes.data() + body + 2);
      rate = U32(bytes.data() + body + 4);
      bits = U16(bytes.data() + body + 14);
      // The extensible form keeps the real format code at bytes 24 and 25, hence the need for at
      // least 26.
      if (format == 0xFFFE && size >= 26) format = U16(bytes.data() + body + 24);  // extensible
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A truncated file keeps the samples it has.
      data = bytes.subspan(body, static_cast<std::size_t>(std::min(size, available)));
      haveData = true;
    }
    // The chunk claims more than is left, so nothing can follow it.
    if (size > available) break;
    // A 3-byte chunk whose body starts at 44 puts the next header at 48.
    at = body + static_cast<std::size_t>(size) + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat) return Fail("\"" + name + "\" has no format chunk");
  if (!haveData) return Fail("\"" + name + "\" has no sample data");
  const bool isFloat = format == 3;
  // Passing this means at least one whole byte per sample, and with the channel check below it
  // keeps the frame size from being zero in the division.
  if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
      !(isFloat && bits == 32))
    return Fail("\"" + name + "\" uses a sample format the game cannot read (format " +
                std::to_string(format) + ", " + std::to_string(bits) + " bits)");
  if (channels < 1 || rate < 1 || rate > 384000)
    return Fail("\"" + name + "\" has an impossible channel count or sample rate");
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  // Rounds down, dropping an incomplete last frame: 7 bytes of 16-bit stereo give one frame.
  const std::size_t frames = data.size() / frameBytes;
  std::vector<float> samples(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
      sum += Sample(data.data() + f * frameBytes + c * (bits / 8), bits, isFloat);
    samples[f] = sum / channels;
  }
  return {AudioClip::Create(std::move(name), static_cast<int>(rate), std::move(samples)), {}};
}

WavResult LoadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("The sound file " + path.string() + " could not be opened");
  // The extra parentheses around the first argument stop this line from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return DecodeWav(bytes, path.stem().string());
}

std::vector<std::uint8_t> EncodeWav(const AudioClip& clip) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.Samples().size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  // This size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(clip.SampleRate()));
  put32(static_cast<std::uint32_t>(clip.SampleRate()) * 2);
  put16(2);
  put16(16);
  tag("data");
  // At two bytes a sample this is always even, so no pad byte is needed.
  put32(dataBytes);
  // Clamping comes first because a sample of 1.5 would scale to about 49150, beyond 16 bits. Full
  // scale either way becomes 32767 or -32767.
  for (float s : clip.Samples())
    put16(static_cast<std::uint16_t>(
        static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return out;
}

}  // namespace voltrix
