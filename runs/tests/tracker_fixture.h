/*
 * Builds a scene around a `GameTracker` for each test and keeps its preferences in a throwaway
 * database. The constructor wires runner, catalogue, zone and labels into the tracker and runs one
 * frame; a test then places goals, calls `Play` and advances `driver`, directly or through
 * `RunUntilAwarded`. Tracker, runner and fixture all point at one builder, so a selection changed
 * there holds for the three of them.
 */
#pragma once
// The smallest world the run tracker watches: a runner that plays (no car, a timer the test
// sets or lets run), a road of one pack with its goal, a finish zone of 10 × 4 × 10 units at
// the origin, and goal objects the test places. One fixed step of 0.02 s per frame.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/time.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"

namespace voltrix::test {

class TrackerStore {
 public:
  TrackerStore() {
    static std::atomic<int> counter{0};
    // Process id and counter together keep parallel processes and successive tests apart: the
    // third store of process 4242 gets voltrix-tracker-4242-2.
    folder = std::filesystem::temp_directory_path() /
             ("voltrix-tracker-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so an earlier process may have left a folder of this name.
    std::filesystem::remove_all(folder);
    store = std::make_unique<PreferenceStore>(folder / "prefs.db");
  }
  ~TrackerStore() {
    // Members outlive the destructor's body, so the store has to be closed by hand before its
    // folder is deleted.
    store.reset();
    // Taking the error code keeps a failed removal from throwing out of the destructor, which
    // would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  PreferenceStore& Store() { return *store; }

 private:
  std::filesystem::path folder;
  std::unique_ptr<PreferenceStore> store;
};

class TrackerWorld : public ::testing::Test {
 protected:
  TrackerWorld() {
    Log::SetStderr(false);
    Physics::Install(engine);
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
    Time::SetFixedDeltaTime(0.02f);

    GameObject* runnerObject = GameObject::Create("CarCode");
    code = runnerObject->AddComponent<CarCode>();
    code->fixedTimestep = 0.02f;

    GameObject* builderObject = GameObject::Create("TrackBuilder");
    builderObject->SetActive(false);  // only its catalogue and selection are read
    builder = builderObject->AddComponent<TrackBuilder>();
    for (int p = 0; p < 2; ++p) {
      GameObject* packObject = GameObject::Create("Pack" + std::to_string(p + 1));
      LevelPack* pack = packObject->AddComponent<LevelPack>();
      for (int r = 0; r < 2; ++r) {
        Road* road = GameObject::Create("Road", &packObject->transform())->AddComponent<Road>();
        // Each road needs its own name to be told apart: pack index 1 with road index 0 gives
        // P2R1.
        road->name = "P" + std::to_string(p + 1) + "R" + std::to_string(r + 1);
        road->goalTime = 10.0f;
        road->goalCommands = 5.0f;
        pack->levels.push_back(road);
      }
      builder->levelPacks.push_back(pack);
    }
    builder->goalTypes = {LevelGoal{"Wheel", 1.0f, "Stop in the zone"}, LevelGoal{"Ball", 1.0f, "Ball"},
                          LevelGoal{"Target", 0.5f, "Knock"}};

    GameObject* zone = GameObject::Create("FinishZone");
    zone->tag = "FinishZone";
    zone->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({10, 4, 10})));
    zoneMaterial = Material::Create("lit");
    zone->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{zoneMaterial});

    GameObject* trackerObject = GameObject::Create("GameTracker");
    tracker = trackerObject->AddComponent<GameTracker>();
    tracker->carCode = code;
    tracker->trackBuilder = builder;
    code->trackBuilder = builder;
    tracker->stillFailTime = 1000.0f;
    tracker->failedMessageTime = 1.0f;
    tracker->finishZoneMat = zoneMaterial;
    // Red alone tells the six colours apart: index 3 has 0.3.
    for (int k = 0; k < 6; ++k) tracker->finishZoneColors.push_back({0.1f * static_cast<float>(k), 0, 0, 1});
    tracker->countDown = GameObject::Create("CountDown")->AddComponent<Text>();
    tracker->wheelsInBox = GameObject::Create("WheelsInBox")->AddComponent<Text>();
    tracker->timeDisplay = GameObject::Create("TimeDisplay")->AddComponent<Text>();
    tracker->failedMessage = GameObject::Create("FailedMessage");
    tracker->failedMessage->SetActive(false);
    // Lets the new components start before the test body runs.
    driver.RunFrames(1);
  }
  // The time scale is static and outlives the fixture, so a test that changed it would otherwise
  // slow or speed up the next one.
  ~TrackerWorld() override { Time::SetTimeScale(1.0f); }

  /// A goal object tagged `tag` at `position`.
  GameObject* Goal(glm::vec3 position, const std::string& tag = "Wheel") {
    GameObject* o = GameObject::Create("GoalObject");
    o->tag = tag;
    o->transform().SetPosition(position);
    return o;
  }
  /// Plays a run of `commands` commands: the runner's timer advances by its step from now.
  void Play(int commands = 2) {
    // Default commands are enough, as only their number is chosen here; it must not be negative,
    // since the cast would make it huge.
    code->carCode.assign(static_cast<std::size_t>(commands), CarProgram{});
    code->SetEnabled(true);
    code->timer = 0.0f;
    code->spawned = true;
    code->playProgram = true;
    // The zone and the goal objects are made in the main scene, so that is the scene to watch.
    tracker->simScene = SceneManager::Main();
    tracker->StartGame();
  }
  Road& SelectedRoad() {
    // Neither index is checked: both must be 0 or 1 with the catalogue built above.
    return *builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)]
                ->levels[static_cast<std::size_t>(builder->selectedRoad)];
  }
  /// Runs frames until the award step is over (at most 10 s).
  [[nodiscard]] bool RunUntilAwarded() {
    // 500 frames at 50 a second make the 10 s; the result tells an award from a timeout, so it
    // must be looked at.
    return driver.RunUntil([&] { return tracker->awardStepDone; }, 500);
  }

  // The order of these members matters. They are destroyed from the bottom up, so the engine goes
  // while the preferences are still installed, and the store with its folder goes last.
  TrackerStore store;
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  CarCode* code = nullptr;
  TrackBuilder* builder = nullptr;
  GameTracker* tracker = nullptr;
  MaterialPtr zoneMaterial;
};

}  // namespace voltrix::test
