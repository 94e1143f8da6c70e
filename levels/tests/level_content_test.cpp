// The shipped content composed into a level screen: every road builds, its pieces join, and
// the catalogue is what the roads expect of it.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "levels/level_content.h"
#include "levels/level_report.h"
#include "levels/tests/temp_store.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {
namespace {

// Loads the content once for the suite, while each test composes its own engine and level screen
// from it. Tests call Build to place a road and then inspect the builder.
class ShippedLevelsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = new GameContent(std::move(*read.content));
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }
  ShippedLevelsTest() {
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    // The registered scene adds nothing itself; what the tests look at comes from
    // ComposeLevelScreen.
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
    screen = ComposeLevelScreen(*content);
    // Set while the builder is yet to be activated, so it already holds when the first frame runs.
    screen.builder->simpleLoad = true;
    screen.builder->gameObject().SetActive(true);
    driver.RunFrames(1);
  }
  // Selects the road and builds it within the call; `building` must be false straight afterwards,
  // with no frames run. A failed ASSERT here leaves only this helper, and the calling test goes
  // on.
  void Build(int pack, int road) {
    screen.builder->selectedPack = pack;
    screen.builder->selectedRoad = road;
    screen.builder->BuildRoad(SceneManager::Main(), false);
    ASSERT_FALSE(screen.builder->building);
  }
  static GameContent* content;
  // Declaration order matters: the driver refers to the engine and so follows it, and destruction
  // runs in reverse, with the screen going first and the store last.
  TempStore store;
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  LevelScreen screen;
};

GameContent* ShippedLevelsTest::content = nullptr;

TEST_F(ShippedLevelsTest, EveryRoadBuildsWithItsPiecesJoinedEndToEnd) {
  for (int p = 0; p < static_cast<int>(content->packs.size()); ++p) {
    for (int r = 0; r < static_cast<int>(content->packs[static_cast<std::size_t>(p)].roads.size()); ++r) {
      SCOPED_TRACE("pack " + std::to_string(p) + " road " + std::to_string(r));
      const RoadContent& road = content->packs[static_cast<std::size_t>(p)].roads[static_cast<std::size_t>(r)];
      Build(p, r);
      const auto& placed = screen.builder->loadedPieces;
      // The loop below indexes both lists with the same `d`, so a length mismatch has to stop the
      // test here.
      ASSERT_EQ(placed.size(), road.pieces.size());
      // Where each piece's surface ends, the next one's begins (no gap, no step).
      for (std::size_t d = 1; d < placed.size(); ++d) {
        // Piece `d` is checked against the one before it, so the loop starts at 1 and a road of
        // one piece has no joint to check.
        const PieceContent& previous = content->pieces[static_cast<std::size_t>(road.pieces[d - 1])];
        // A piece of parts only (a lift, a landing) states its exit outright.
        const glm::vec3 end = previous.surface ? SampleSurface(*previous.surface, 1.0f).position : previous.connectEnd;
        // The end point is in the previous piece's own space. It is carried into the world and
        // compared with the next piece's origin, allowing less than 0.01 of difference.
        const glm::vec3 exit = placed[d - 1]->transform().TransformPoint(end);
        EXPECT_LT(glm::distance(exit, placed[d]->transform().Position()), 0.01f) << "piece " << d;
      }
      driver.RunFrames(1);  // the old road goes at the end of the frame
    }
  }
}

TEST_F(ShippedLevelsTest, FinishZoneOfAStandardRoadIsATriggerLeftOutOfTheCombinedMesh) {
  Build(0, 0);
  GameObject* zone = nullptr;
  // Sums the triangles of the separate meshes, to be compared with the combined mesh on
  // `trackParent`. Sources of 100 and 50 triangles would have to give 150.
  std::size_t drawnTriangles = 0;
  for (MeshFilter* filter : screen.builder->trackParent->GetComponentsInChildren<MeshFilter>(true)) {
    const GameObject& o = filter->gameObject();
    if (o.tag == "FinishZone") {
      zone = &filter->gameObject();
    } else if (o.tag != "NoScan" && &o != screen.builder->trackParent.Get() && filter->SharedMesh()) {
      // The finish zone and "NoScan" objects are left out of the sum. So is `trackParent` itself,
      // whose mesh is the combined one and would count everything twice.
      drawnTriangles += filter->SharedMesh()->TriangleCount();
    }
  }
  // The lines below dereference `zone`, so a missing one must end the test.
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->GetComponent<BoxCollider>()->isTrigger);
  EXPECT_TRUE(zone->ActiveInHierarchy());
  EXPECT_EQ(screen.builder->trackParent->GetComponent<MeshFilter>()->SharedMesh()->TriangleCount(), drawnTriangles);
}

// Whether a part, at any depth, carries the tag.
bool Carries(const std::vector<PrimitiveContent>& parts, const std::string& tag) {
  // An empty list gives false, which ends the recursion at parts without children.
  return std::any_of(parts.begin(), parts.end(),
                     [&](const PrimitiveContent& p) { return p.tag == tag || Carries(p.children, tag); });
}

// Checks the content alone, without building: a road's accessories must supply the tagged objects
// its goal needs. A Standard road must have a zone, a Destroy road a target, and the other goals
// both.
TEST_F(ShippedLevelsTest, EachRoadHasWhatItsGoalCounts) {
  for (const PackContent& pack : content->packs)
    for (const RoadContent& road : pack.roads) {
      SCOPED_TRACE(road.name);
      const std::string& tag = content->goalTypes[static_cast<std::size_t>(road.levelGoal)].targetTag;
      bool zone = false, target = false;
      for (const int a : road.accessories) {
        // A negative entry means no accessory and must not be used as an index.
        if (a < 0) continue;
        const AccessoryContent& accessory = content->accessories[static_cast<std::size_t>(a)];
        // One matching accessory is enough for the road. The target tag may sit on the accessory
        // itself or on a part at any depth, while the zone is looked for among the parts only.
        target |= accessory.tag == tag || Carries(accessory.parts, tag);
        zone |= Carries(accessory.parts, "FinishZone");
      }
      // A takedown's target is the scripted car the road's spawner starts.
      if (road.levelGoal == static_cast<int>(Road::Goal::Takedown)) target = road.scriptedCar.has_value();
      // The wheels of a Standard goal come with the car; a Destroy road needs no zone.
      if (road.levelGoal != static_cast<int>(Road::Goal::Standard)) {
        EXPECT_TRUE(target);
      }
      if (road.levelGoal != static_cast<int>(Road::Goal::Destroy)) {
        EXPECT_TRUE(zone);
      }
    }
}

// Compares counts for the whole report, but names and details only for a sample.
TEST_F(ShippedLevelsTest, ListReportNamesEveryPackRoadAndVehicle) {
  const nlohmann::json report = nlohmann::json::parse(LevelListReport(*content));
  EXPECT_EQ(report["trackPieces"], content->pieces.size());
  EXPECT_EQ(report["accessories"], content->accessories.size());
  // Indexing a const JSON array past its end is undefined, so the size is asserted before packs
  // are read by number.
  ASSERT_EQ(report["packs"].size(), content->packs.size());
  // The sample is the fifth road of the second pack, so the content must have at least that many.
  const nlohmann::json& road = report["packs"][1]["roads"][4];
  EXPECT_EQ(road["name"], content->packs[1].roads[4].name);
  // The report gives the goal as a word, so the content's number is looked up in the name table
  // first.
  EXPECT_EQ(road["goal"], kGoalKindNames[static_cast<std::size_t>(content->packs[1].roads[4].levelGoal)]);
  EXPECT_EQ(road["reference"]["program"], content->packs[1].roads[4].reference.program);
  EXPECT_EQ(report["packs"][1]["vehicleReward"], content->packs[1].vehicleReward);
  EXPECT_EQ(report["vehicles"].size(), content->vehicles.vehicles.size());
  EXPECT_EQ(report["vehicles"][0]["name"], content->vehicles.vehicles[0].name);
}

}  // namespace
}  // namespace voltrix
