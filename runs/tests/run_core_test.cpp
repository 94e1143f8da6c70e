// The run core on its own: a program, a road and a vehicle in; the verdict, the time and the car
// after every step out, with no widget, no level-screen runner and no run tracker anywhere. It
// must drive and judge a run exactly as the level screen's views of it do.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "programs/program_text.h"
#include "runs/core_run.h"
#include "runs/headless_run.h"
#include "runs/run_composition.h"
#include "runs/tests/level_screen.h"
#include "runs/tests/test_road.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {
namespace {

struct CoreResult {
  RunVerdict verdict;
  std::vector<StepRecord> trace;
};

// The test road and car with nothing but the core, in an engine of its own on a thread of its own
// (the level screen's engine holds this one), stepped at the level screen's rate.
CoreResult CoreOnTestRoad(const CarProgramList& program, float stillFailTime) {
  CoreResult out;
  std::thread([&] {
    ScratchStore scratch("core");
    ScopedPrefs lent(scratch.Store());
    Engine engine;
    Physics::Install(engine);
    LoadEmptyLevelScene();
    Time::SetFixedDeltaTime(0.02f);
    const TestRoad road = MakeTestRoad();
    const ComposedRun run =
        ComposeRun({road.builder, road.templateCar, nullptr, stillFailTime, 2.0f}, RunViews::None);
    EXPECT_EQ(run.code, nullptr);
    EXPECT_EQ(run.tracker, nullptr);
    run.runner->recordTrace = true;
    HeadlessDriver driver(engine, 50.0f);
    run.runnerObject->SetActive(true);
    driver.RunFrames(3);
    run.runner->carCode = program;
    run.runner->StartProgram();
    EXPECT_TRUE(driver.RunUntil([&] { return run.judge->Verdict().outcome != RunOutcome::Running; }, 1000));
    out.verdict = run.judge->Verdict();
    out.trace = run.runner->trace;
  }).join();
  return out;
}

class RunCore : public LevelScreen {};

TEST_F(RunCore, DrivesAndJudgesTheTestRoadAsTheLevelScreenDoes) {
  tracker->stillFailTime = 1.0f;
  code->recordTrace = true;
  Open();
  Add(0, 1.0f);
  Add(2, 0.5f);
  startButton->Click();
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->Verdict().outcome != RunOutcome::Running; }, 1000));
  const RunVerdict shown = tracker->Verdict();
  const std::vector<StepRecord> screenTrace = code->trace;

  const CoreResult core = CoreOnTestRoad(code->carCode, 1.0f);
  EXPECT_EQ(OutcomeName(core.verdict.outcome), std::string("failed"));
  EXPECT_EQ(core.verdict.failure, "Failed To Complete Level");
  EXPECT_EQ(OutcomeName(core.verdict.outcome), std::string(OutcomeName(shown.outcome)));
  EXPECT_EQ(core.verdict.failure, shown.failure);
  EXPECT_EQ(core.verdict.time, shown.time);
  EXPECT_EQ(core.verdict.steps, shown.steps);
  EXPECT_EQ(core.verdict.commands, 2);
  // The car after every step: released by the first command, falling onto the road, at rest.
  ASSERT_GT(core.trace.size(), 100u);
  EXPECT_EQ(core.trace, screenTrace);
  EXPECT_EQ(core.trace.front().command, 0);
  EXPECT_EQ(core.trace[50].command, 1);  // the brake, from step 51
  EXPECT_EQ(core.trace[75].command, -1);  // the program has run out
  EXPECT_LT(core.trace.back().position.y, 1.4f);
  EXPECT_FLOAT_EQ(core.trace[9].time, 0.2f);
}

// The game's own roads, the core alone against the level screen's run as voltrix-sim plays it:
// every goal kind, the moving parts, a scripted car, and runs that fail.
TEST(RunCoreOnContent, EveryKindOfRoadEndsAsTheLevelScreenEndsIt) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const GameContent& content = *read.content;
  struct Case {
    int pack;
    int road;
    const char* program;  // empty for the road's reference
    const char* outcome;
  };
  const Case cases[] = {
      {0, 0, "", "complete"},                    // standard
      {1, 4, "", "complete"},                    // a ball pushed into the zone
      {1, 5, "", "complete"},                    // a delivery
      {1, 6, "", "complete"},                    // targets smashed
      {3, 0, "", "complete"},                    // a lift
      {3, 1, "", "complete"},                    // swinging hammers
      {3, 2, "", "complete"},                    // exploding barrels
      {3, 4, "", "complete"},                    // the getaway van rammed off the road
      {0, 0, "0,1,1,0:2,1,10,3:", "failed"},     // standing still too long
      {3, 4, "2,1,1,3:", "failed"},              // the getaway van escapes
  };
  for (const Case& c : cases) {
    const RoadContent& road = content.packs[static_cast<std::size_t>(c.pack)].roads[static_cast<std::size_t>(c.road)];
    const std::string program = *c.program ? c.program : road.reference.program;
    RunOptions options;
    options.pack = std::to_string(c.pack);
    options.road = std::to_string(c.road);
    options.vehicle = road.reference.vehicle;
    options.program = program;
    const RunReport screen = RunRoad(options);
    ASSERT_TRUE(screen.Ok()) << screen.error;

    CoreRunInput input;
    input.pack = c.pack;
    input.road = c.road;
    input.vehicle = screen.vehicle;
    input.program = ReadProgram(program).commands;
    input.recordTrace = true;
    const CoreRunResult core = RunWithCore(content, input);
    ASSERT_TRUE(core.ran) << road.name;
    EXPECT_EQ(screen.outcome, c.outcome) << road.name;
    EXPECT_EQ(OutcomeName(core.verdict.outcome), screen.outcome) << road.name;
    EXPECT_EQ(core.verdict.failure, screen.failure) << road.name;
    EXPECT_EQ(core.verdict.time, screen.time) << road.name;
    EXPECT_EQ(core.verdict.steps, screen.steps) << road.name;
    EXPECT_EQ(core.vehicle, screen.vehicle) << road.name;
    ASSERT_FALSE(core.trace.empty()) << road.name;
    // Where the car was last seen: at the freeze of a completed run, or before it was destroyed.
    glm::vec3 last = core.trace.back().position;
    for (auto it = core.trace.rbegin(); it != core.trace.rend(); ++it)
      if (it->position != glm::vec3(0.0f)) {
        last = it->position;
        break;
      }
    if (screen.outcome == "complete") {
      EXPECT_EQ(last, screen.position) << road.name;
    }
  }
}

TEST(RunCoreOnContent, AnInputNamingNoRoadOrVehicleRunsNothing) {
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  for (const CoreRunInput& input : {CoreRunInput{99, 0, 0, {}}, CoreRunInput{0, 99, 0, {}}, CoreRunInput{0, 0, 99, {}},
                                    CoreRunInput{-1, 0, 0, {}}})
    EXPECT_FALSE(RunWithCore(*read.content, input).ran);
}

// What a run that no camera shows leaves out, and that a watched one keeps: the cars' look toward
// the camera and their moving models (the player's car and the getaway's scripted van alike),
// and the road's combined mesh.
TEST(RunCoreOnContent, AnUnwatchedRunLeavesOutWhatOnlyShows) {
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const GameContent& content = *read.content;
  const RoadContent& getaway = content.packs[3].roads[4];
  ASSERT_EQ(getaway.name, "Getaway");
  for (const bool watched : {false, true}) {
    std::thread([&] {
      ScratchStore scratch("unwatched");
      ScopedPrefs lent(scratch.Store());
      Engine engine;
      Physics::Install(engine);
      LoadEmptyLevelScene();
      Time::SetFixedDeltaTime(content.programs.fixedStep);
      const ContentRun run = ComposeContentRun(content, RunViews::None);
      if (!watched) LeaveUnwatched(run);
      HeadlessDriver driver(engine, 50.0f);
      run.level.builder->gameObject().SetActive(true);
      run.run.runnerObject->SetActive(true);
      driver.RunFrames(2);
      ChooseRun(run, 3, 4, getaway.reference.vehicleIndex);
      run.run.runner->carCode = ReadProgram(getaway.reference.program).commands;
      run.run.runner->StartProgram();
      ASSERT_TRUE(driver.RunUntil([&] { return run.run.runner->playProgram && run.run.runner->timer > 1.0f; }, 400));

      std::vector<VehicleController2*> cars;
      Scene* scene = run.run.runner->simScene.Get();
      ASSERT_NE(scene, nullptr);
      for (GameObject* root : scene->RootObjects())
        for (VehicleController2* car : root->GetComponentsInChildren<VehicleController2>(true))
          if (car->spawned) cars.push_back(car);
      ASSERT_EQ(cars.size(), 2u) << "the player's car and the van";
      for (const VehicleController2* car : cars) {
        EXPECT_EQ(car->checkCam, watched) << car->gameObject().name;
        EXPECT_EQ(car->camera.Get() != nullptr, watched) << car->gameObject().name;
        EXPECT_EQ(car->animateModels, watched) << car->gameObject().name;
      }
      const GameObject* track = run.level.builder->trackParent.Get();
      ASSERT_NE(track, nullptr);
      const MeshFilter* drawn = track->GetComponent<MeshFilter>();
      ASSERT_NE(drawn, nullptr);
      EXPECT_EQ(drawn->SharedMesh() != nullptr && !drawn->SharedMesh()->positions.empty(), watched);
    }).join();
  }
}

}  // namespace
}  // namespace voltrix::test
