/*
 * Checks how the track builder places and replaces roads. The fixture starts a builder with
 * simpleLoad on, so its start builds nothing, and the Build helper then turns that off and runs
 * frames until the routine ends. The first tests look at one finished road: the chain of pieces,
 * the repeatable supports and the floor, also in a separate run scene. The later ones change the
 * selection or unload the scene while a build still waits, which shows when the routine reads its
 * input.
 */
#include <gtest/gtest.h>

#include "levels/tests/temp_store.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace voltrix {
namespace {

class TrackBuilderTest : public ::testing::Test {
 protected:
  TrackBuilderTest() {
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);  // as the runner leaves it: only explicit steps
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
    builder = GameObject::Create("TrackBuilder")->AddComponent<TrackBuilder>();
    builder->simpleLoad = true;  // no build at start
    // Kind 0 is a corner: its end lies 10 ahead and turns what follows by 90 degrees. Kind 1 runs
    // 20 straight on and adds 1 of its own before its start.
    first = Piece("Turn", {0, 0, 10}, {0, 90, 0}, {0, 0, 0});
    second = Piece("Straight", {0, 0, 20}, {0, 0, 0}, {0, 0, 1});
    for (const char* name : {"SupportA", "SupportB", "SupportC"}) {
      GameObject* support = GameObject::Create(name);
      // Supports are hidden templates too. The builder draws one per piece and shows the copy.
      support->SetActive(false);
      first->supports.push_back(support);
    }
    GameObject* packObject = GameObject::Create("Pack");
    pack = packObject->AddComponent<LevelPack>();
    road = GameObject::Create("Road", &packObject->transform())->AddComponent<Road>();
    road->name = "Corner";
    road->pieces = {0, 1, 0};
    Road* other = GameObject::Create("Other", &packObject->transform())->AddComponent<Road>();
    other->name = "Short";
    other->pieces = {1};
    pack->levels = {road, other};
    builder->levelPacks = {pack};
    builder->trackPieces = {first, second};
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<BoxCollider>()->size = {100, 1, 100};
    builder->floor = floor;
    builder->floorHeight = -2.0f;
    builder->spawnPosition = {1, 0, 0};
    // Lets Start run while simpleLoad is still on, so the start scene is recorded and the empty
    // stored selection becomes pack 0, road 0.
    driver.RunFrames(1);
  }
  TrackPiece* Piece(const char* name, glm::vec3 end, glm::vec3 turn, glm::vec3 start) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<BoxCollider>();
    TrackPiece* piece = o->AddComponent<TrackPiece>();
    piece->connectEnd = end;
    piece->connectionRotation = turn;
    piece->connectStart = start;
    o->SetActive(false);
    return piece;
  }
  // Builds through the waiting path, as a rebuild, so no camera framing is scheduled. It returns
  // once `building` is cleared.
  void Build(Scene* scene) {
    builder->simpleLoad = false;
    builder->BuildRoad(scene, true);
    ASSERT_TRUE(driver.RunUntil([&] { return !builder->building; }, 20));
  }
  // Names the support placed under a piece, or gives an empty string if there is none. The support
  // is the only child a finished piece can have here, because the pieces themselves end up side by
  // side under the track parent.
  std::string SupportOf(std::size_t piece) {
    Transform& t = builder->loadedPieces.at(piece)->transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) return t.GetChild(i)->gameObject().name;
    return "";
  }
  TempStore store;
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  TrackBuilder* builder;
  TrackPiece* first;
  TrackPiece* second;
  LevelPack* pack;
  Road* road;
};

TEST_F(TrackBuilderTest, PiecesChainFromTheEndOfThePreviousPiece) {
  Build(SceneManager::Main());
  ASSERT_EQ(builder->loadedPieces.size(), 3u);
  const Transform& a = builder->loadedPieces[0]->transform();
  const Transform& b = builder->loadedPieces[1]->transform();
  EXPECT_EQ(a.Position(), glm::vec3(1, 0, 0));
  // (0, 0, 10) + (0, 0, 1) in the first piece's frame, turned 90 degrees about its up axis.
  EXPECT_NEAR(glm::distance(b.Position(), glm::vec3(1, 0, 11)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(b.Forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  const Transform& c = builder->loadedPieces[2]->transform();
  // The second piece stands at (1, 0, 11) facing +x, and its end is 20 ahead with no start offset
  // on the corner, so the third lands at x 21.
  EXPECT_NEAR(glm::distance(c.Position(), glm::vec3(21, 0, 11)), 0.0f, 1e-4f);
  EXPECT_EQ(a.Parent(), &builder->trackParent->transform());
  EXPECT_TRUE(builder->trackParent->ActiveSelf());
  EXPECT_EQ(builder->lastLoadedRoad.Get(), road);
  EXPECT_EQ(builder->floor->transform().Position(), glm::vec3(0, -2, 0));
}

// The support draw is seeded with piece number plus road number, here 0 and 2 for the two corners,
// so a rebuild must repeat it.
TEST_F(TrackBuilderTest, TheSameRoadGetsTheSameSupportsAndTheOldRoadGoes) {
  Build(SceneManager::Main());
  const std::string firstSupport = SupportOf(0), thirdSupport = SupportOf(2);
  // A handle, not a pointer, so it can be asked after the rebuild whether the old parent was
  // destroyed.
  const Handle<GameObject> oldParent = builder->trackParent;
  Build(SceneManager::Main());
  EXPECT_FALSE(oldParent);
  EXPECT_EQ(SupportOf(0), firstSupport);
  EXPECT_EQ(SupportOf(2), thirdSupport);
  EXPECT_EQ(SupportOf(1), "");  // the straight piece has none
}

// A scene other than the builder's own gets the pieces and a copy of the floor, while the original
// floor stays where it was.
TEST_F(TrackBuilderTest, ARunSceneGetsTheRoadAnInvisibleFloorAndOneStep) {
  Scene* run = SceneManager::Create("MainPhysicsScene0");
  Build(run);
  EXPECT_EQ(builder->trackParent->GetScene(), run);
  EXPECT_EQ(builder->loadedPieces[0]->GetScene(), run);
  int floors = 0;
  for (GameObject* root : run->RootObjects()) floors += root->name == "Floor";
  EXPECT_EQ(floors, 1);
  // Automatic simulation is off, so the one step counted is the one the build makes itself.
  EXPECT_EQ(PhysicsWorld::Of(*run)->StepCount(), 1);
  EXPECT_EQ(builder->floor->GetScene(), SceneManager::Main());
}

TEST_F(TrackBuilderTest, ASecondBuildWaitsAndUsesTheSelectionPastItsWait) {
  builder->simpleLoad = false;
  builder->BuildRoad(SceneManager::Main(), false);
  builder->BuildRoad(SceneManager::Main(), false);
  // Both builds are still waiting: the first for a fixed step, the second for the first to finish.
  // Neither has read the selection, so both build the short road.
  builder->selectedRoad = 1;  // chosen before the first build got past its wait
  ASSERT_TRUE(driver.RunUntil([&] { return !builder->building; }, 20));
  // The wait above can end in the gap between the two builds. These frames let the second one run
  // to its end.
  driver.RunFrames(3);
  EXPECT_FALSE(builder->building);
  int parents = 0;
  // Without a parent template the builder names its parent "Track", so counting roots by that name
  // shows whether the first road was removed.
  for (GameObject* root : SceneManager::Main()->RootObjects()) parents += root->name == "Track";
  EXPECT_EQ(parents, 1);
  EXPECT_EQ(builder->loadedPieces.size(), 1u);
  EXPECT_EQ(builder->lastLoadedRoad->name, "Short");
}

TEST_F(TrackBuilderTest, ABuildAskedForDuringAnotherBuildsTheSelectionPastItsOwnWait) {
  builder->simpleLoad = false;
  builder->BuildRoad(SceneManager::Main(), false);
  builder->BuildRoad(SceneManager::Main(), false);
  // The first build reads its road after its fixed-step wait; the second still waits.
  ASSERT_TRUE(driver.RunUntil([&] { return builder->lastLoadedRoad.Get() == road; }, 20));
  // Changed between the two builds, so only the second one can see it.
  builder->selectedRoad = 1;
  ASSERT_TRUE(driver.RunUntil([&] { return builder->lastLoadedRoad.Get() != road; }, 20));
  driver.RunFrames(3);
  EXPECT_FALSE(builder->building);
  int parents = 0;
  for (GameObject* root : SceneManager::Main()->RootObjects()) parents += root->name == "Track";
  EXPECT_EQ(parents, 1);
  EXPECT_EQ(builder->loadedPieces.size(), 1u);
  EXPECT_EQ(builder->lastLoadedRoad->name, "Short");
}

TEST_F(TrackBuilderTest, ASceneThatWentAwayBeforeTheBuildGetsNothing) {
  Scene* run = SceneManager::Create("MainPhysicsScene0");
  builder->simpleLoad = false;
  builder->BuildRoad(run, true);
  // Unloaded while the routine waits for its fixed step, so the scene is gone when the routine
  // wakes.
  SceneManager::UnloadAsync(run);
  driver.RunFrames(3);
  EXPECT_FALSE(builder->building);
  EXPECT_FALSE(builder->trackParent);
  // An abandoned build must clear `building`. If it did not, this second build would wait for it
  // forever.
  Build(SceneManager::Main());
  EXPECT_EQ(builder->loadedPieces.size(), 3u);
}

}  // namespace
}  // namespace voltrix
