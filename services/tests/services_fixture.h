#pragma once
// A main scene, a scratch store and a headless loop at 10 frames a second, for the device
// services' components.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/util/log.h"

namespace voltrix::test {

class ServicesWorld : public ::testing::Test {
 protected:
  ServicesWorld() {
    Log::SetStderr(false);
    SceneManager::Register("Main", [](Scene&) {});
    SceneManager::LoadMain("Main");
  }
  ~ServicesWorld() override { Time::SetTimeScale(1.0f); }

  ScratchStore store{"services"};
  ScopedPrefs lent{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 10.0f};
};

}  // namespace voltrix::test
