/*
 * Checks an audio source's play state, which runs on the engine's frame clock and not on what a
 * device reports. The fixture closes any open device, opens one again when the parameter is true,
 * and steps 0.02 s frames by hand, so elapsed time is a frame count that the tests can work out
 * exactly. The parameterised tests run once without a device and once with one, and must give the
 * same answers both times. Two plain tests at the end cover the shared device itself: a failed
 * open, and a global volume that outlives closing and reopening. That state is shared by the whole
 * process, so tests put it back when they finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/util/log.h"
#include "platform/audio/tests/audio_test_clips.h"

namespace voltrix {
namespace {

using audio_test::Sine;

// Play state on the frame clock, first with no device at all, then the same through a device.
class AudioSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The device is global, so one left open by an earlier test would turn the no-device run into
    // a device run.
    Audio::Close();
    if (GetParam()) {
      ASSERT_TRUE(Audio::Open());
    }
    source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    driver.RunFrames(1);
  }
  void TearDown() override { Audio::Close(); }

  Engine engine;
  // Declared after the engine because it is built from it; members are constructed in declaration
  // order and destroyed in reverse.
  HeadlessDriver driver{engine, 50.0f};  // 0.02 s frames
  AudioSource* source = nullptr;
  AudioClipPtr half = Sine(440.0f, 0.5);
};

TEST_P(AudioSourceTest, VolumeAndPitchAreClamped) {
  struct Case {
    float set, volume, pitch;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One input drives both setters and shows their different ranges: volume stops at 1, pitch at 3,
  // so 1.7 is cut for volume but kept for pitch. NaN has to become 0, since a stored NaN would
  // compare unequal to everything.
  for (const Case c : {Case{-0.5f, 0.0f, 0.0f}, Case{0.3f, 0.3f, 0.3f}, Case{1.7f, 1.0f, 1.7f},
                       Case{5.0f, 1.0f, 3.0f}, Case{nan, 0.0f, 0.0f}}) {
    source->SetVolume(c.set);
    source->SetPitch(c.set);
    EXPECT_EQ(source->Volume(), c.volume) << c.set;
    EXPECT_EQ(source->Pitch(), c.pitch) << c.set;
  }
}

TEST_P(AudioSourceTest, AClipEndsAfterItsLengthOverPitchAndALoopDoesNot) {
  struct Case {
    float pitch;
    bool loop;
    float seconds;
    bool playing;
  };
  // The clip lasts 0.5 s divided by pitch: 0.5 s at pitch 1, 0.25 s at 2 and 1 s at 0.5. The times
  // checked lie at least two frames either side of the end, so rounding by a frame cannot change
  // the answer. The loop is checked after six full rounds.
  for (const Case c : {Case{1.0f, false, 0.44f, true}, Case{1.0f, false, 0.56f, false},
                       Case{2.0f, false, 0.2f, true}, Case{2.0f, false, 0.3f, false},
                       Case{0.5f, false, 0.9f, true}, Case{1.0f, true, 3.0f, true}}) {
    source->clip = half;
    source->loop = c.loop;
    source->SetPitch(c.pitch);
    source->Play();
    driver.RunSeconds(c.seconds);
    EXPECT_EQ(source->IsPlaying(), c.playing) << "pitch " << c.pitch << " after " << c.seconds;
    // Clears the state so that the next case starts from a silent source.
    source->Stop();
  }
}

TEST_P(AudioSourceTest, ALoopWrapsItsPlaybackTime) {
  source->clip = half;
  source->loop = true;
  source->Play();
  driver.RunFrames(30);  // 0.6 s into a 0.5 s loop
  EXPECT_NEAR(source->PlaybackTime(), 0.1, 1e-4);
}

TEST_P(AudioSourceTest, PlayRestartsFromTheStart) {
  source->clip = half;
  source->Play();
  driver.RunFrames(20);  // 0.4 s
  source->Play();
  driver.RunFrames(10);  // 0.2 s more: still inside the restarted clip
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->PlaybackTime(), 0.2, 1e-4);
}

TEST_P(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
  source->clip = Sine(220.0f, 2.0);
  source->loop = true;
  source->Play();
  // 0.1 s is five frames. The second knock starts two frames after the first, so the first has had
  // six frames and the second four at the next count, which leaves one; four frames later both are
  // over.
  AudioClipPtr knock = Sine(880.0f, 0.1);
  source->PlayOneShot(knock, 0.5f);
  driver.RunFrames(2);
  source->PlayOneShot(knock, 3.0f);
  EXPECT_EQ(source->OneShotsPlaying(), 2);
  EXPECT_EQ(source->LastOneShotScale(), 1.0f);  // clamped
  EXPECT_TRUE(source->IsPlaying());             // the loop went on under them
  driver.RunFrames(4);                          // the first knock has ended
  EXPECT_EQ(source->OneShotsPlaying(), 1);
  driver.RunFrames(4);
  EXPECT_EQ(source->OneShotsPlaying(), 0);
  EXPECT_TRUE(source->IsPlaying());
}

TEST_P(AudioSourceTest, StopAndDisablingSilenceEverything) {
  source->clip = half;
  source->Play();
  source->PlayOneShot(half);
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->OneShotsPlaying(), 0);
  // Started again so that deactivating the object has both a clip and a one-shot to silence.
  source->Play();
  source->PlayOneShot(half);
  source->gameObject().SetActive(false);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->OneShotsPlaying(), 0);
}

TEST_P(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndCopiesTakeSettingsNotPlayback) {
  source->clip = half;
  source->loop = true;
  source->playOnAwake = true;
  source->SetVolume(0.4f);
  source->SetPitch(1.5f);
  // The source was already enabled in SetUp, before playOnAwake was set, and setting the flag
  // starts nothing by itself. Switching off and on runs the enable step again.
  source->SetEnabled(false);
  source->SetEnabled(true);
  EXPECT_TRUE(source->IsPlaying());
  driver.RunFrames(5);
  // The copy takes this setting too. Left true, it would start the copy by itself and hide whether
  // playback had been copied.
  source->playOnAwake = false;
  GameObject* copy = Instantiate(source->gameObject());
  AudioSource* copied = copy->GetComponent<AudioSource>();
  EXPECT_FALSE(copied->IsPlaying());
  EXPECT_EQ(copied->clip, half);
  EXPECT_TRUE(copied->loop);
  EXPECT_EQ(copied->Volume(), 0.4f);
  EXPECT_EQ(copied->Pitch(), 1.5f);
}

TEST_P(AudioSourceTest, NoClipPlaysNothing) {
  source->Play();
  source->PlayOneShot(nullptr);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->OneShotsPlaying(), 0);
}

INSTANTIATE_TEST_SUITE_P(Device, AudioSourceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NullDevice" : "NoDevice"; });

TEST(AudioDevice, ADeviceThatDoesNotOpenLeavesTheGameSilentWithOneWarning) {
  Audio::Close();
  ASSERT_TRUE(Audio::Open());  // a device that works first: its loss is news
  Audio::Close();
  // Capturing starts after the working open and close, so the count covers just the two failed
  // attempts; the second must not warn again.
  LogCapture log;
  EXPECT_FALSE(Audio::Open("Voltrix Test: no such device"));
  EXPECT_FALSE(Audio::Open("Voltrix Test: no such device"));
  EXPECT_FALSE(Audio::IsOpen());
  EXPECT_EQ(log.Count(LogLevel::Warning, "sound"), 1);
  // The game runs on: sources keep their state.
  Engine engine;
  AudioSource* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
  source->clip = Sine(440.0f, 0.1);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  // Ten frames are 0.2 s, twice the clip's length, so playback has to end by the frame clock
  // alone.
  HeadlessDriver(engine, 50.0f).RunFrames(10);
  EXPECT_FALSE(source->IsPlaying());
}

TEST(AudioDevice, GlobalVolumeIsClampedAndKeptWithoutADevice) {
  Audio::Close();
  Audio::SetGlobalVolume(1.4f);
  EXPECT_EQ(Audio::GlobalVolume(), 1.0f);
  Audio::SetGlobalVolume(-1.0f);
  EXPECT_EQ(Audio::GlobalVolume(), 0.0f);
  // Set while closed, then read back after opening: the volume must survive the device's arrival.
  Audio::SetGlobalVolume(0.25f);
  ASSERT_TRUE(Audio::Open());
  EXPECT_EQ(Audio::GlobalVolume(), 0.25f);
  Audio::Close();
  // The volume is shared by the whole process, so later tests need it back at full.
  Audio::SetGlobalVolume(1.0f);
}

}  // namespace
}  // namespace voltrix
