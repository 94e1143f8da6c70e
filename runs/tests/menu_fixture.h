#pragma once
// A menu scene over a scratch preference store: the smallest world the award displays need.
// Frames of 0.1 s, so one second of game time is ten frames.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "runs/tests/tracker_fixture.h"

namespace voltrix::test {

/// A menu sound source with a short jingle of its own; it plays silently (no device is opened).
inline AudioSource* JingleSource() {
  AudioSource* source = GameObject::Create("Jingle")->AddComponent<AudioSource>();
  source->clip = SynthThump("jingle", 660.0f, 0.4f, 0.1f, 7);
  return source;
}

/// Runs `frames` frames and counts how often `source` started its clip: from silence, or again
/// from the start while it still played.
inline int StartsDuring(HeadlessDriver& driver, const AudioSource& source, int frames) {
  int starts = 0;
  bool wasPlaying = source.IsPlaying();
  double wasAt = source.PlaybackTime();
  for (int i = 0; i < frames; ++i) {
    driver.RunFrames(1);
    if (source.IsPlaying() && (!wasPlaying || source.PlaybackTime() < wasAt)) ++starts;
    wasPlaying = source.IsPlaying();
    wasAt = source.PlaybackTime();
  }
  return starts;
}

class MenuWorld : public ::testing::Test {
 protected:
  MenuWorld() {
    Log::SetStderr(false);
    SceneManager::Register("Menu", [](Scene&) {});
    SceneManager::LoadMain("Menu");
  }
  void SetInt(const std::string& key, int value) { ASSERT_TRUE(store.Store().SetInt(key, value)); }
  void SetString(const std::string& key, const std::string& value) {
    ASSERT_TRUE(store.Store().SetString(key, value));
  }
  int Int(const std::string& key) { return store.Store().GetInt(key); }
  /// The local date becomes noon UTC of the day `unixSeconds` falls in (the same calendar day
  /// in every time zone from -11 to +11).
  void SetToday(long long unixSeconds) {
    const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
    Time::SetWallClock([noon] { return noon; });
  }
  /// Hides and shows `object` again, as a menu does when it comes back.
  static void Reshow(GameObject* object) {
    object->SetActive(false);
    object->SetActive(true);
  }

  TrackerStore store;
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 10.0f};
};

}  // namespace voltrix::test
