// The roads with moving parts, run as the game runs them: each reference solution earns every
// award, and what the mechanisms do shows in the run (burning barrels, a car carried up, a
// getaway car that escapes when nobody stops it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "content/content_loader.h"
#include "levels/level_content.h"
#include "levels/track_builder.h"
#include "mechanics/mechanism_parts.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "runs/headless_run.h"

namespace voltrix {
namespace {

constexpr const char* kPack = "Pack4";

RunOptions Road(const std::string& road, const std::string& program) {
  RunOptions options;
  options.pack = kPack;
  options.road = road;
  options.vehicle = "Cruiser";
  options.program = program;
  options.maxSeconds = 25.0f;
  return options;
}

TEST(MechanismRoads, EveryReferenceSolutionEarnsAllThreeAwards) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const PackContent* pack = nullptr;
  for (const PackContent& each : read.content->packs)
    if (each.objectName == kPack) pack = &each;
  ASSERT_NE(pack, nullptr);
  for (const RoadContent& road : pack->roads) {
    RunOptions options = Road(road.name, road.reference.program);
    options.vehicle = road.reference.vehicle;
    const RunReport report = RunRoad(options);
    ASSERT_TRUE(report.Ok()) << road.name << ": " << report.error;
    EXPECT_EQ(report.outcome, "complete") << road.name << ": " << report.failure;
    EXPECT_TRUE(report.completeAward && report.timeAward && report.commandAward)
        << road.name << " in " << report.time << " s with " << report.commands << " commands (goals "
        << road.goalTime << " s, " << road.goalCommands << ")";
  }
}

// A rammed target goes at the end of its frame, and a frame holds one fixed step or several:
// the takedown must count from the step of the destruction, whatever the frame rate.
TEST(MechanismRoads, ATakedownEndsOnTheSameStepAtEveryFrameRateAndSpeed) {
  Log::SetStderr(false);
  const char* reference = "0,1,3.9,0:1,0.33,0.3,1:0,1,5.2,0:";
  RunOptions base = Road("Getaway", reference);
  const RunReport expected = RunRoad(base);
  ASSERT_TRUE(expected.Ok()) << expected.error;
  ASSERT_EQ(expected.outcome, "complete");
  for (const auto& [frameRate, timeScale] : {std::pair{30.0f, 1.0f}, {144.0f, 1.0f}, {60.0f, 3.5f}}) {
    RunOptions options = base;
    options.frameRate = frameRate;
    options.timeScale = timeScale;
    const RunReport report = RunRoad(options);
    EXPECT_EQ(report.steps, expected.steps) << frameRate << " fps x" << timeScale;
    EXPECT_EQ(report.time, expected.time) << frameRate << " fps x" << timeScale;
  }
}

TEST(MechanismRoads, TheLiftCarriesTheCarUpToTheRaisedFinish) {
  Log::SetStderr(false);
  float highest = 0.0f;
  RunOptions options = Road("Going Up", "0,0.66,4.5,0:2,1,3.5,3:0,1,5.5,0:2,1,2,3:");
  options.frameEvery = 0.1f;
  options.onFrame = [&](const glm::vec3& position, const glm::quat&, float) { highest = std::max(highest, position.y); };
  const RunReport report = RunRoad(options);
  ASSERT_TRUE(report.Ok()) << report.error;
  EXPECT_EQ(report.outcome, "complete") << report.failure;
  // The landing is ten units up; only the platform takes the car there.
  EXPECT_GT(report.position.y, 9.5f);
  EXPECT_GT(highest, 9.5f);
}

TEST(MechanismRoads, BarrelsPushedOffTheRoadBurnOnTheFloor) {
  Log::SetStderr(false);
  std::size_t burning = 0;
  // The glow of each burning barrel, frame by frame: white-hot as it catches, then the flame.
  std::vector<float> glow;
  // Flat out past the finish: the barrels go over the road's end first, then the car.
  RunOptions options = Road("Barrel Alley", "0,1,9,0:");
  options.frameEvery = 0.2f;
  options.onFrame = [&](const glm::vec3&, const glm::quat&, float) {
    std::size_t now = 0;
    for (GameObject* o : FindGameObjectsWithTag("Remains")) {
      if (o->name != "Barrel") continue;
      now += 1;
      if (MeshRenderer* renderer = o->GetComponent<MeshRenderer>(); renderer && glow.size() < 40)
        for (const MaterialPtr& m : renderer->sharedMaterials()) glow.push_back(m->GetFloat("_Brightness", 1.0f));
    }
    burning = std::max(burning, now);
  };
  const RunReport report = RunRoad(options);
  ASSERT_TRUE(report.Ok()) << report.error;
  EXPECT_EQ(report.failure, "Target Destroyed");
  // An exploded barrel is re-tagged "Remains" (so a stopped run clears it away).
  EXPECT_GT(burning, 0u) << "no barrel exploded";
  ASSERT_FALSE(glow.empty());
  EXPECT_GT(*std::max_element(glow.begin(), glow.end()), 1.5f) << "the flame never flared";
  EXPECT_TRUE(std::any_of(glow.begin(), glow.end(), [](float g) { return g > 1.0f && g < 2.3f; }))
      << "the flame's glow never moved";
}

TEST(MechanismRoads, TheFinishZonesBeaconsBlinkTogetherEveryHalfSecond) {
  Log::SetStderr(false);
  std::vector<bool> lit;
  RunOptions options = Road("Going Up", "0,0.66,4.5,0:2,1,3.5,3:0,1,5.5,0:2,1,2,3:");
  options.frameEvery = 0.25f;
  options.onFrame = [&](const glm::vec3&, const glm::quat&, float) {
    std::vector<bool> now;
    for (GameObject* o : FindGameObjectsWithTag("NoScan"))
      if (o->name == "Beacon" && o->ActiveInHierarchy())
        if (const MeshRenderer* r = o->GetComponent<MeshRenderer>()) now.push_back(r->sharedMaterial()->EmissionEnabled());
    ASSERT_FALSE(now.empty());
    for (bool each : now) EXPECT_EQ(each, now.front()) << "the beacons of a zone blink together";
    lit.push_back(now.front());
  };
  const RunReport report = RunRoad(options);
  ASSERT_TRUE(report.Ok()) << report.error;
  ASSERT_GT(lit.size(), 8u);
  // Seen every quarter second, a lamp that changes every half second is lit twice, dark twice.
  int changes = 0;
  for (std::size_t i = 1; i < lit.size(); ++i) changes += lit[i] != lit[i - 1];
  EXPECT_GE(changes, static_cast<int>(lit.size()) / 2 - 2);
  EXPECT_LE(changes, static_cast<int>(lit.size()) / 2 + 2);
}

TEST(MechanismRoads, EachGoalKindFailsForItsOwnReason) {
  Log::SetStderr(false);
  struct Case {
    const char* road;
    const char* program;
    const char* reason;
  };
  for (const Case& c : {
           // Nobody stops the getaway car: it reaches the zone.
           Case{"Getaway", "0,0.33,10,0:", "Target Escaped!"},
           // Off the side and onto the floor: the car blows up, and with it the wheels the
           // standard goal counts, or the chaser a takedown needs.
           Case{"Swing Time", "0,1,1.5,0:1,1,2,1:", "Target Destroyed"},
           Case{"Getaway", "0,1,1.5,0:1,-1,2,2:", "Vehicle Destroyed"},
           // The ball hit too hard flies over the kerb and burns.
           Case{"Hammer Ball", "0,1,6,0:", "Target Destroyed"},
       }) {
    const RunReport report = RunRoad(Road(c.road, c.program));
    ASSERT_TRUE(report.Ok()) << report.error;
    EXPECT_EQ(report.outcome, "failed") << c.road << " " << c.program;
    EXPECT_EQ(report.failure, c.reason) << c.road << " " << c.program;
  }
}

TEST(MechanismRoads, TheLevelScreensGetawayCarWearsItsRoadsColourOnceTheRoadIsRevealed) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  int pack = -1, road = -1;
  for (std::size_t p = 0; p < read.content->packs.size(); ++p)
    for (std::size_t r = 0; r < read.content->packs[p].roads.size(); ++r)
      if (read.content->packs[p].roads[r].name == "Getaway") pack = static_cast<int>(p), road = static_cast<int>(r);
  ASSERT_GE(road, 0);
  const glm::vec4 colour = read.content->packs[static_cast<std::size_t>(pack)].roads[static_cast<std::size_t>(road)]
                               .scriptedCar->color;

  ScratchStore store("mechanism-roads");
  ScopedPrefs lent(store.Store());
  Engine engine;
  Physics::Install(engine);
  Physics::SetAutoSimulation(false);
  SceneManager::Register("Level", [](Scene&) {});
  SceneManager::LoadMain("Level");
  RegisterMechanismParts();
  LevelScreen screen = ComposeLevelScreen(*read.content);
  TrackBuilder* builder = screen.builder;
  builder->selectedPack = pack;
  builder->selectedRoad = road;
  builder->SaveSelection();
  // The level screen's own build: the road is revealed (its materials swapped for a while)
  // while the spawner starts the car.
  builder->gameObject().SetActive(true);
  HeadlessDriver driver(engine, 60.0f);
  ASSERT_TRUE(driver.RunUntil([&] { return builder->lastLoadedRoad && !builder->building; }, 300));
  driver.RunFrames(600);  // long past the reveal

  const GameObject* car = nullptr;
  for (GameObject* o : FindGameObjectsWithTag("Vehicle"))
    if (o->name == "ScriptedCar") car = o;
  ASSERT_NE(car, nullptr) << "the spawner started no car";
  bool painted = false;
  for (const MeshRenderer* renderer : car->GetComponentsInChildren<MeshRenderer>())
    for (const MaterialPtr& material : renderer->sharedMaterials()) {
      ASSERT_NE(material, nullptr);
      EXPECT_NE(material, screen.scanner->scanMatBig) << renderer->gameObject().name << " kept the reveal's material";
      EXPECT_NE(material, screen.scanner->scanMatSmall) << renderer->gameObject().name << " kept the reveal's material";
      painted = painted || material->GetColor("_Color") == colour;
    }
  EXPECT_TRUE(painted) << "no part of the car wears the road's colour";
  // The spawner paints the road's own escape zone; every other road's finish zone keeps its
  // colour, as the next road shown in the level screen would otherwise inherit the red.
  EXPECT_EQ(screen.materials.at("escapezone")->GetColor("_Color"), glm::vec4(0.95f, 0.3f, 0.2f, 0.45f));
  EXPECT_EQ(screen.materials.at("zone")->GetColor("_Color"), read.content->finishes.at("zone").color);
}

}  // namespace
}  // namespace voltrix
