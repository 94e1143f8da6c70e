/*
 * Measures the sound that comes out of the mixer by rendering it into memory. The fixture opens a
 * loopback device and loops a 441 Hz sine, and Listen pulls the next stretch of output for Rms to
 * judge loudness or Crossings to judge pitch. Time passes just as far as a test renders: no engine
 * frames are run, so changes to volume, pitch or playback must reach the device without one. Most
 * checks compare two renders as a ratio, so the mixer's own overall gain does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/audio/tests/audio_test_clips.h"

namespace voltrix {
namespace {

using audio_test::kRate;
using audio_test::Sine;

// Listens to what the device actually mixes.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Global volume outlives the device, so a value left by another test would skew the levels.
    Audio::SetGlobalVolume(1.0f);
    ASSERT_TRUE(Audio::OpenLoopback(kRate));
    source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    // One cycle is exactly 50 samples, and 2 s hold 882 whole cycles, so the loop's seam adds no
    // stray crossings or jumps.
    source->clip = Sine(441.0f, 2.0);
    source->loop = true;
  }
  void TearDown() override {
    Audio::Close();
    Audio::SetGlobalVolume(1.0f);
  }
  // The left channel of the next 0.2 s, after letting gain changes settle.
  std::vector<float> Listen() {
    (void)Audio::RenderLoopback(kRate / 10);
    const std::vector<float> both = Audio::RenderLoopback(kRate / 5);
    std::vector<float> left;
    // The two channels are interleaved, left first, so the even positions are the left one.
    for (std::size_t i = 0; i < both.size(); i += 2) left.push_back(both[i]);
    return left;
  }
  static double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
  }
  static int Crossings(const std::vector<float>& s) {
    int count = 0;
    // A zero sample counts as positive, so touching zero on the way through is counted once.
    for (std::size_t i = 1; i < s.size(); ++i) count += (s[i - 1] < 0) != (s[i] < 0);
    return count;
  }

  Engine engine;
  AudioSource* source = nullptr;
};

TEST_F(LoopbackTest, VolumeScalesTheSoundAndStopSilencesIt) {
  source->Play();
  const double full = Rms(Listen());
  // Stops here if nothing is heard, since the ratios below divide by this level.
  ASSERT_GT(full, 0.1);
  source->SetVolume(0.5f);
  EXPECT_NEAR(Rms(Listen()) / full, 0.5, 0.03);
  source->SetVolume(2.0f);  // clamped to 1, not louder
  EXPECT_NEAR(Rms(Listen()) / full, 1.0, 0.03);
  source->Stop();
  EXPECT_LT(Rms(Listen()), 1e-4);
}

TEST_F(LoopbackTest, GlobalVolumeScalesEverySourceAndZeroIsSilence) {
  source->Play();
  const double full = Rms(Listen());
  Audio::SetGlobalVolume(0.5f);
  EXPECT_NEAR(Rms(Listen()) / full, 0.5, 0.03);
  Audio::SetGlobalVolume(0.0f);
  EXPECT_LT(Rms(Listen()), 1e-4);
}

TEST_F(LoopbackTest, PitchTwoPlaysAnOctaveUp) {
  source->Play();
  const int normal = Crossings(Listen());
  EXPECT_NEAR(normal, 2 * 441 / 5, 4);  // two crossings per cycle over 0.2 s
  source->SetPitch(2.0f);
  EXPECT_NEAR(static_cast<double>(Crossings(Listen())) / normal, 2.0, 0.05);
}

TEST_F(LoopbackTest, AOneShotSoundsOnTopAtItsScale) {
  source->Play();
  const double loopAlone = Rms(Listen());
  source->Stop();
  // Each Listen uses up 0.3 s of output, so a 1 s shot sounds through the whole measurement.
  AudioClipPtr shot = Sine(441.0f, 1.0);
  source->PlayOneShot(shot, 0.5f);
  const double shotAlone = Rms(Listen());
  EXPECT_NEAR(shotAlone / loopAlone, 0.5, 0.03);
  source->Stop();
  // Two in phase overlap and add up, rather than the second cutting the first.
  source->PlayOneShot(shot, 0.5f);
  // Nothing is rendered between the two calls, so both start on the same sample and 0.5 + 0.5
  // matches the loop at full volume.
  source->PlayOneShot(shot, 0.5f);
  EXPECT_NEAR(Rms(Listen()) / loopAlone, 1.0, 0.05);
}

}  // namespace
}  // namespace voltrix
