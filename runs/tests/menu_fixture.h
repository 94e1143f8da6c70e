#pragma once
// A menu scene over a scratch preference store: the smallest world the award displays need.
// Frames of 0.1 s, so one second of game time is ten frames.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "runs/tests/tracker_fixture.h"

namespace voltrix::test {

/// Stands in for an audio source: counts the "Play" calls it answers.
class PlayCounter final : public Component {
 public:
  VOLTRIX_COMPONENT(PlayCounter)
  PlayCounter() { DefineOperation("Play", &PlayCounter::Play); }
  PlayCounter(const PlayCounter&) = default;
  void Play() { ++plays; }
  int plays = 0;
};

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
