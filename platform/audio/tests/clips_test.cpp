/*
 * Tests the synthesised clips and the WAV reader and writer by measuring samples, with nothing
 * played. The synthesis tests use two helpers, a correlation for how well a shape repeats and a
 * largest step for whether a loop's seam would click. The WAV tests go through a round trip, then
 * files built byte by byte, so that the decoder is also held to layouts the encoder does not
 * write. The last one goes through a real temporary file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/audio/clip_synth.h"
#include "platform/audio/wav.h"
#include "platform/audio/tests/audio_test_clips.h"

namespace voltrix {
namespace {

// Correlation of the clip with itself shifted by `lag` samples (1 = the same shape).
double Correlation(const std::vector<float>& s, std::size_t lag) {
  // Dividing by the energy of both stretches makes the result independent of loudness. Sums are
  // kept in double because thousands of small products would lose precision in float. A silent
  // clip, or a lag as long as the clip, gives 0/0, a NaN that fails whichever comparison it is
  // used in.
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i + lag < s.size(); ++i) {
    ab += static_cast<double>(s[i]) * s[i + lag];
    aa += static_cast<double>(s[i]) * s[i];
    bb += static_cast<double>(s[i + lag]) * s[i + lag];
  }
  return ab / std::sqrt(aa * bb);
}

// The largest step between neighbouring samples inside the clip.
float LargestStep(const std::vector<float>& s) {
  // Stays 0 for a clip of fewer than two samples.
  float step = 0;
  for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::fabs(s[i] - s[i - 1]));
  return step;
}

TEST(SynthClips, AnEngineLoopRepeatsAtItsFiringRateAndJoinsWithoutAClick) {
  EngineVoice voice;
  // 49 divides 22050 exactly, so a firing period is 450 samples with no rounding. Two periods are
  // 900 samples, and one second would hold 24.5 such pairs, so a whole number of pairs misses 1 s
  // by about 0.02 s; the length tolerance allows for that.
  voice.firingFrequency = 49.0f;
  // With loudness variation off, successive pulses can match closely enough for the 0.999
  // correlation.
  voice.roughness = 0.0f;
  AudioClipPtr clip = SynthEngineLoop("v8", voice, 1.0f);
  const std::vector<float>& s = clip->Samples();
  const std::size_t period = static_cast<std::size_t>(std::lround(kSynthSampleRate / 49.0));
  EXPECT_EQ(s.size() % (2 * period), 0u);
  EXPECT_NEAR(clip->Length(), 1.0, 0.05);
  // The lag is two periods because the default rumble beats at half the firing rate, so the shape
  // repeats after a pair of pulses.
  EXPECT_GT(Correlation(s, 2 * period), 0.999);
  EXPECT_LT(Correlation(s, period / 2), 0.9);  // not the same shape half a pulse later
  // Last sample into the first is no bigger a step than any inside the loop.
  EXPECT_LE(std::fabs(s.front() - s.back()), LargestStep(s));
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.9f, 1e-4f);
}

TEST(SynthClips, DifferentVoicesSoundDifferentAndTheSameVoiceTheSame) {
  // Values follow the field order of EngineVoice: firing frequency, brightness, rumble, roughness,
  // whine, whine ratio, seed. The truck's roughness is above zero, so its seed has something to
  // change.
  EngineVoice truck{30.0f, 0.2f, 0.6f, 0.3f, 0.0f, 12.0f, 7};
  EngineVoice electric{80.0f, 0.1f, 0.0f, 0.0f, 0.9f, 10.0f, 7};
  // Plain auto keeps a copy of the samples, which does not depend on the temporary clip staying
  // alive.
  const auto a = SynthEngineLoop("truck", truck)->Samples();
  EXPECT_EQ(a, SynthEngineLoop("truck", truck)->Samples());
  const auto b = SynthEngineLoop("electric", electric)->Samples();
  EXPECT_NE(a.size(), b.size());
  EngineVoice rougher = truck;
  rougher.seed = 8;
  EXPECT_NE(a, SynthEngineLoop("truck", rougher)->Samples());
}

TEST(SynthClips, NoiseLoopsJoinAndThumpsDieAway) {
  AudioClipPtr skid = SynthNoiseLoop("skid", 0.5f, 400.0f, 3000.0f, 900.0f, 3);
  const auto& s = skid->Samples();
  EXPECT_LE(std::fabs(s.front() - s.back()), LargestStep(s));
  AudioClipPtr thump = SynthThump("thump", 90.0f, 0.3f, 0.5f, 4);
  const auto& t = thump->Samples();
  // Compares summed loudness in the first and last quarters, so one stray noisy sample cannot
  // decide the result.
  double head = 0, tail = 0;
  for (std::size_t i = 0; i < t.size() / 4; ++i) head += std::fabs(t[i]);
  for (std::size_t i = t.size() * 3 / 4; i < t.size(); ++i) tail += std::fabs(t[i]);
  EXPECT_GT(head, 10 * tail);
  EXPECT_NEAR(thump->Length(), 0.3, 0.001);
}

TEST(Wav, AnEncodedClipDecodesToTheSameSound) {
  AudioClipPtr sine = audio_test::Sine(440.0f, 0.1);
  const auto bytes = EncodeWav(*sine);
  WavResult back = DecodeWav(bytes, "sine");
  ASSERT_TRUE(back.Ok()) << back.error;
  EXPECT_EQ(back.clip->SampleRate(), sine->SampleRate());
  ASSERT_EQ(back.clip->Samples().size(), sine->Samples().size());
  // Encoding multiplies by 32767 and decoding divides by 32768, which costs up to one step at full
  // scale, and rounding adds half a step. The worst error is 1.5 steps, within the two allowed.
  for (std::size_t i = 0; i < sine->Samples().size(); ++i)
    ASSERT_NEAR(back.clip->Samples()[i], sine->Samples()[i], 2.0 / 32768);  // quantised to 16 bits
}

// A WAV file made by hand: a format chunk, an unknown chunk of odd size, then the data.
std::vector<std::uint8_t> Wav(int format, int channels, int bits, std::vector<std::uint8_t> data) {
  // With no samples the result is 56 bytes: 12 of RIFF header, 24 of format chunk, 12 of LIST
  // chunk and 8 of data header. The broken-file test cuts at offsets that rely on this layout.
  std::vector<std::uint8_t> out;
  // Writes the low n bytes of v, lowest first, as WAV stores its numbers.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  // The overall size is left at zero; the decoder goes by the number of bytes it is given.
  put(0, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(format, 2);
  put(channels, 2);
  put(8000, 4);
  put(8000 * channels * bits / 8, 4);
  put(channels * bits / 8, 2);
  put(bits, 2);
  tag("LIST");
  put(3, 4);
  put(0, 4);  // three bytes and the pad byte
  tag("data");
  put(static_cast<std::uint32_t>(data.size()), 4);
  for (std::uint8_t b : data) out.push_back(b);
  return out;
}

TEST(Wav, SampleFormatsAndStereoDecode) {
  struct Case {
    int format, channels, bits;
    std::vector<std::uint8_t> data;
    std::vector<float> expected;
  };
  // Bytes are lowest first. The 24-bit case is 0xC00000, which is -4194304 once sign-extended, and
  // over 8388608 gives -0.5. The float case is 0x3F000000, or 0.5. In stereo 0x4000 is 0.5 and
  // 0xC000 is -0.5, so the first frame averages to 0.
  const std::vector<Case> cases = {
      {1, 1, 8, {0, 128, 255}, {-1.0f, 0.0f, 127 / 128.0f}},
      {1, 1, 16, {0x00, 0x80, 0xFF, 0x3F}, {-1.0f, 16383 / 32768.0f}},
      {1, 1, 24, {0x00, 0x00, 0xC0}, {-0.5f}},
      {3, 1, 32, {0x00, 0x00, 0x00, 0x3F}, {0.5f}},
      {1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x40, 0x00, 0x40}, {0.0f, 0.5f}},  // averaged
  };
  for (const Case& c : cases) {
    WavResult r = DecodeWav(Wav(c.format, c.channels, c.bits, c.data), "case");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.clip->SampleRate(), 8000);
    ASSERT_EQ(r.clip->Samples().size(), c.expected.size()) << c.bits << " bits";
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_FLOAT_EQ(r.clip->Samples()[i], c.expected[i]) << c.bits << " bits, sample " << i;
  }
}

TEST(Wav, BrokenFilesAreRefusedWithAReason) {
  // Format 2 with 4-bit samples must be refused before the decoder divides by bytes per sample,
  // which would be 0 here.
  std::vector<std::uint8_t> adpcm = Wav(2, 1, 4, {1, 2, 3});
  std::vector<std::uint8_t> noData = Wav(1, 1, 16, {});
  noData.resize(noData.size() - 8);  // cut off the data chunk's header
  std::vector<std::uint8_t> truncatedFormat = Wav(1, 1, 16, {});
  // Leaves the 12-byte header, the format chunk's 8-byte header and 4 of the 16 bytes it promises.
  truncatedFormat.resize(24);
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{'R', 'I', 'F', 'F'}, "not a WAV"},
      {adpcm, "sample format"},
      {noData, "no sample data"},
      {truncatedFormat, "format chunk"},
  };
  for (const auto& [bytes, reason] : cases) {
    WavResult r = DecodeWav(bytes, "bad");
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
  }
  WavResult missing = LoadWav("/nonexistent/voltrix/sound.wav");
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.error.find("could not be opened"), std::string::npos);
}

TEST(Wav, LoadWavReadsAFileNamedAfterItsStem) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("voltrix_clip_" + std::to_string(::getpid()) + ".wav");
  const auto bytes = EncodeWav(*audio_test::Sine(100.0f, 0.05));
  // The stream is a temporary, closed and flushed at the end of this statement, so the file is
  // complete before it is read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  WavResult r = LoadWav(path);
  // Removed before the assertion, which would leave the function early on failure and the file
  // behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(r.clip->Name(), path.stem().string());
  // Each sample takes two bytes and the 44-byte header counts as 22 of them: 2248 bytes give 1124
  // - 22 = 1102 samples.
  EXPECT_EQ(r.clip->Samples().size(), bytes.size() / 2 - 22);
}

}  // namespace
}  // namespace voltrix
