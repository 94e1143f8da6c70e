// The track builder as the level screen uses it: selection kept in the store, goal labels,
// the reveal, the framing, the combined mesh and the floor.
#include <gtest/gtest.h>

#include "levels/tests/temp_store.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/text.h"

namespace voltrix {
namespace {

// Fixture for the builder as the level screen drives it. A test calls MakeBuilder, changes fields
// on the still hidden builder, then calls Start. With simpleLoad off, Start builds the restored
// road by itself. With it on, nothing is built until the test calls BuildRoad or SetPack.
class LevelScreenBuildTest : public ::testing::Test {
 protected:
  LevelScreenBuildTest() {
    Physics::Install(engine);
    // BuildTheRoad steps the physics world explicitly, so no automatic steps are wanted beside it.
    Physics::SetAutoSimulation(false);
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
  }
  // A builder with one piece kind: a 10-unit box of road, climbing `rise` per piece.
  TrackBuilder* MakeBuilder(bool simpleLoad, float rise = 0.0f) {
    GameObject* o = GameObject::Create("TrackBuilder");
    o->SetActive(false);  // composed first, started once everything is set
    builder = o->AddComponent<TrackBuilder>();
    builder->simpleLoad = simpleLoad;
    GameObject* pieceObject = GameObject::Create("Straight");
    pieceObject->tag = "RoadTile";
    Drawn(pieceObject, {4, 1, 10});
    TrackPiece* piece = pieceObject->AddComponent<TrackPiece>();
    // Each piece starts 10 further along z and `rise` higher than the one before, so three pieces
    // from height 3 with rise 2 stand at 3, 5 and 7.
    piece->connectEnd = {0, rise, 10};
    // The kind is only a template. The builder shows each copy it places, while this one must stay
    // out of sight.
    pieceObject->SetActive(false);
    builder->trackPieces = {piece};
    GameObject* parentBase = GameObject::Create("Track");
    // CombineRoadMesh returns early when the track parent has no MeshFilter, so without this one
    // there would be no combined mesh to check.
    parentBase->AddComponent<MeshFilter>();
    parentBase->SetActive(false);
    builder->trackParentBase = parentBase;
    for (int p = 0; p < 2; ++p) {
      GameObject* packObject = GameObject::Create("Pack" + std::to_string(p));
      LevelPack* pack = packObject->AddComponent<LevelPack>();
      for (int r = 0; r < 3; ++r) {
        Road* road = GameObject::Create("Road", &packObject->transform())->AddComponent<Road>();
        road->name = "P" + std::to_string(p) + "R" + std::to_string(r);
        // Road r has r + 1 pieces, all of kind 0. Tests choose a piece count through the road
        // number: road 2 means three pieces.
        road->pieces = std::vector<int>(static_cast<std::size_t>(r + 1), 0);
        road->goalTime = 12.5f;
        road->goalCommands = 3;
        // The goal is an index into goalTypes, which holds a single entry here, so the label can
        // only be filled if this value is 0.
        road->levelGoal = static_cast<int>(Road::Goal::Standard);
        pack->levels.push_back(road);
      }
      builder->levelPacks.push_back(pack);
    }
    builder->goalTypes = {LevelGoal{"Wheel", 1.0f, "Bring the car to the finish"}};
    builder->floor = GameObject::Create("Floor");
    builder->floorHeight = -1.5f;
    builder->spawnPosition = {0, 3, 0};
    return builder;
  }
  // Gives an object a box mesh and a renderer. The MeshFilter is the part CombineRoadMesh gathers,
  // and each box adds 12 triangles.
  static MeshRenderer* Drawn(GameObject* o, glm::vec3 size) {
    o->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh(size)));
    return o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{Material::Create("lit")});
  }
  // Showing the builder and running one frame lets its Awake and Start run, so the stored
  // selection must be written before this call.
  void Start() {
    builder->gameObject().SetActive(true);
    driver.RunFrames(1);
  }
  // Waiting for `building` alone would also accept a builder that never built. A live trackParent
  // shows that a road was really made.
  void WaitForBuild() {
    ASSERT_TRUE(driver.RunUntil([&] { return !builder->building && builder->trackParent; }, 30));
  }
  // Declared before the engine and the builder, so it is lent out before they exist and taken back
  // only after the engine is gone.
  TempStore store;
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  TrackBuilder* builder = nullptr;
};

TEST_F(LevelScreenBuildTest, FirstStartWithNothingStoredSelectsTheFirstRoadOfTheFirstPack) {
  MakeBuilder(false);
  Start();
  WaitForBuild();
  EXPECT_EQ(builder->selectedPack, 0);
  EXPECT_EQ(builder->selectedRoad, 0);
  EXPECT_EQ(builder->lastLoadedRoad->name, "P0R0");
}

// The keys are spelled out as plain strings, so this test also pins the names under which a
// player's selection is stored.
TEST_F(LevelScreenBuildTest, StartRestoresTheStoredPackAndRoad) {
  ASSERT_TRUE(store.Store().SetInt("LastPack", 1));
  ASSERT_TRUE(store.Store().SetInt("LastTrack", 2));
  MakeBuilder(false);
  Start();
  WaitForBuild();
  EXPECT_EQ(builder->lastLoadedRoad->name, "P1R2");
  EXPECT_EQ(builder->loadedPieces.size(), 3u);
}

// Pack 1 exists but has only roads 0 to 2, so road 7 falls back to 0 while the pack is kept.
// Simple load leaves Start with nothing but the restoring to do.
TEST_F(LevelScreenBuildTest, StoredSelectionBeyondTheContentStartsAtTheFirstRoad) {
  ASSERT_TRUE(store.Store().SetInt("LastPack", 1));
  ASSERT_TRUE(store.Store().SetInt("LastTrack", 7));
  MakeBuilder(true);
  Start();
  EXPECT_EQ(builder->selectedPack, 1);
  EXPECT_EQ(builder->selectedRoad, 0);
}

TEST_F(LevelScreenBuildTest, SetPackStartsTheNewPackAtItsFirstRoadAndStoresIt) {
  MakeBuilder(true);
  Start();
  // Set directly, past SetPack, to see whether choosing the same pack leaves it alone.
  builder->selectedRoad = 2;
  builder->SetPack(0);  // the same pack keeps its road
  WaitForBuild();
  EXPECT_EQ(builder->selectedRoad, 2);
  builder->SetPack(1);
  EXPECT_EQ(builder->selectedRoad, 0);
  // SetPack resets the road before it saves, so the stored pair is already 1 and 0 rather than 1
  // and the old 2.
  EXPECT_EQ(store.Store().GetInt("LastPack"), 1);
  EXPECT_EQ(store.Store().GetInt("LastTrack"), 0);
  WaitForBuild();
  EXPECT_EQ(builder->lastLoadedRoad->name, "P1R0");
}

// The first piece is not chained to anything, and the track parent stands at the origin without
// rotation, so the spawn pose must survive the reparenting unchanged.
TEST_F(LevelScreenBuildTest, OnePieceRoadStandsAtTheSpawnPose) {
  MakeBuilder(true);
  builder->spawnPosition = {2, 1, -3};
  builder->spawnRotation = {0, 30, 5};
  Start();
  builder->BuildRoad(SceneManager::Main(), false);
  WaitForBuild();
  ASSERT_EQ(builder->loadedPieces.size(), 1u);
  const Transform& t = builder->loadedPieces[0]->transform();
  EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(2, 1, -3)), 0.0f, 1e-5f);
  const glm::quat want = QuatFromEuler({0, 30, 5});
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), want)), 1.0f, 1e-5f);
}

// One floor example: where the first piece stands, how much each piece climbs, and the floor
// height that must follow.
struct FloorCase {
  float spawnHeight;
  float rise;
  float floorY;
};

class FloorHeightTest : public LevelScreenBuildTest,
                        public ::testing::WithParamInterface<FloorCase> {};

TEST_P(FloorHeightTest, FloorStandsItsHeightBelowTheLowestPieceOrBelowZero) {
  MakeBuilder(true, GetParam().rise);
  builder->spawnPosition = {0, GetParam().spawnHeight, 0};
  Start();
  builder->selectedRoad = 2;  // three pieces
  builder->BuildRoad(SceneManager::Main(), false);
  WaitForBuild();
  // The floor is min(0, lowest piece) - 1.5. From 2 with rise -3 the pieces stand at 2, -1 and -4,
  // which gives -5.5. From 0 with rise 2 the lowest is 0, which gives -1.5.
  EXPECT_FLOAT_EQ(builder->floor->transform().Position().y, GetParam().floorY);
}

INSTANTIATE_TEST_SUITE_P(Heights, FloorHeightTest,
                         ::testing::Values(FloorCase{3, 0, -1.5f},      // all above 0
                                           FloorCase{-4, 0, -5.5f},     // all below 0
                                           FloorCase{2, -3, -5.5f},     // descending to -4
                                           FloorCase{0, 2, -1.5f}));    // climbing from 0

TEST_F(LevelScreenBuildTest, CombinedMeshLeavesOutFinishZonesNoScanPartsAndBodies) {
  MakeBuilder(true);
  // The extra parts are hung on the template, so both placed copies carry them. Each part wrongly
  // merged would add 24 triangles to the total.
  GameObject* piece = &builder->trackPieces[0]->gameObject();
  Drawn(GameObject::Create("Zone", &piece->transform()), {1, 1, 1})->gameObject().tag = "FinishZone";
  Drawn(GameObject::Create("Sign", &piece->transform()), {1, 1, 1})->gameObject().tag = "NoScan";
  GameObject* crate = GameObject::Create("Crate", &piece->transform());
  Drawn(crate, {1, 1, 1});
  crate->AddComponent<RigidBody>();
  Start();
  builder->selectedRoad = 1;  // two pieces
  builder->BuildRoad(SceneManager::Main(), false);
  WaitForBuild();
  const auto& combined = builder->trackParent->GetComponent<MeshFilter>()->SharedMesh();
  ASSERT_TRUE(combined);
  // Two road boxes of 12 triangles each, placed where the pieces stand.
  EXPECT_EQ(combined->TriangleCount(), 24u);
  const Bounds b = combined->LocalBounds();
  // The 10-long boxes are centred at z 0 and 10, so together they reach from -5 to 15. They stand
  // at height 3 and are 1 high, so the top is 3.5.
  EXPECT_NEAR(b.min.z, -5.0f, 1e-4f);
  EXPECT_NEAR(b.max.z, 15.0f, 1e-4f);
  EXPECT_NEAR(b.max.y, 3.5f, 1e-4f);
}

TEST_F(LevelScreenBuildTest, NewLevelFillsTheLabelsRevealsTheRoadAndFramesIt) {
  MakeBuilder(false, 2.0f);
  builder->levelGoal = GameObject::Create("GoalLabel")->AddComponent<Text>();
  builder->timeGoal = GameObject::Create("TimeLabel")->AddComponent<Text>();
  builder->commandGoal = GameObject::Create("CommandLabel")->AddComponent<Text>();
  builder->wallMat = Material::Create("lit");
  builder->shadowMat = Material::Create("lit");
  ScanEffect* scan = GameObject::Create("Scanner")->AddComponent<ScanEffect>();
  scan->scanMatBig = Material::Create("scan");
  scan->buildGrid = GameObject::Create("Grid");
  builder->scanner = scan;
  builder->scanSpeed = 40.0f;
  GameObject* camObject = GameObject::Create("LevelCamera");
  camObject->transform().SetRotation(QuatFromEuler({60, 0, 0}));
  CamMoveToFit* cam = camObject->AddComponent<CamMoveToFit>();
  cam->thisCam = camObject->AddComponent<Camera>();
  builder->camView = cam;
  // Road 2 of pack 0 has three pieces. The choice must be stored before Start, which restores it
  // and builds at once.
  ASSERT_TRUE(store.Store().SetInt("LastTrack", 2));
  Start();
  WaitForBuild();
  EXPECT_EQ(builder->levelGoal->text, "Bring the car to the finish");
  EXPECT_EQ(builder->timeGoal->text, "12.5s");
  EXPECT_EQ(builder->commandGoal->text, "3");
  // Pieces at heights 3, 5 and 7, all above 0: the floor is 1.5 below 0.
  EXPECT_FLOAT_EQ(builder->wallMat->GetFloat("FadeHeight"), -1.5f);
  // The shadow height is set 0.1 above the floor at -1.5.
  EXPECT_FLOAT_EQ(builder->shadowMat->GetFloat("GroundHeight"), -1.4f);
  // The cut starts just above the floor (cut value 1.4) and is on its way up.
  const float cut = scan->scanMatBig->GetFloat("_CutHeight", 99.0f);
  EXPECT_LT(cut, 1.4f);
  EXPECT_GT(cut, -17.0f);
  EXPECT_TRUE(builder->trackParent->ActiveSelf());
  // The framing is only scheduled when the build ends, so the camera has not moved yet.
  EXPECT_TRUE(builder->IsInvoking("SetView"));
  const glm::vec3 before = camObject->transform().Position();
  driver.RunFrames(4);  // past the 0.05 s delay
  EXPECT_NE(camObject->transform().Position(), before);
  // The pieces stand at z 0, 10 and 20, and the second one ends at 15. Bounds that reach past 19
  // must therefore include the third.
  EXPECT_GT(cam->lastBounds.max.z, 19.0f);
  // The cut ends 10 above the highest piece: 18.4 units at 40 a second.
  driver.RunFrames(25);
  // The highest piece stands at 7 and the margin is 10, so the negated cut ends at -17. From 1.4
  // that takes 18.4 / 40 = 0.46 s, or 23 frames of 0.02 s, and 29 have run by now.
  EXPECT_FLOAT_EQ(scan->scanMatBig->GetFloat("_CutHeight"), -17.0f);
  EXPECT_FALSE(scan->buildGrid->ActiveSelf());
}

TEST_F(LevelScreenBuildTest, SimpleLoadShowsTheRoadAtOnceWithoutScanOrLabels) {
  MakeBuilder(true);
  builder->timeGoal = GameObject::Create("TimeLabel")->AddComponent<Text>();
  builder->timeGoal->text = "before";
  ScanEffect* scan = GameObject::Create("Scanner")->AddComponent<ScanEffect>();
  scan->scanMatBig = Material::Create("scan");
  builder->scanner = scan;
  // At this speed a scan would still be running when the checks below are made, so one started by
  // mistake could not pass unnoticed.
  builder->scanSpeed = 1.0f;
  Start();
  builder->BuildRoad(SceneManager::Main(), false);
  EXPECT_FALSE(builder->building);  // no wait at all
  EXPECT_TRUE(builder->trackParent->ActiveSelf());
  EXPECT_EQ(builder->timeGoal->text, "before");
  // A scan would have written the cut height to the material, so the property must not exist at
  // all.
  EXPECT_FALSE(scan->scanMatBig->HasFloat("_CutHeight"));
  EXPECT_FALSE(builder->IsInvoking("SetView"));
}

// The pack's `levels` list decides the play order. The update renames each road with its number
// and sorts the child objects to match.
TEST_F(LevelScreenBuildTest, UpdateLevelStuffNumbersAndOrdersTheRoads) {
  GameObject* packObject = GameObject::Create("Pack");
  LevelPack* pack = packObject->AddComponent<LevelPack>();
  std::vector<Road*> roads;
  for (const char* name : {"C", "A", "B"}) {
    Road* road = GameObject::Create(name, &packObject->transform())->AddComponent<Road>();
    road->name = name;
    roads.push_back(road);
  }
  // The children were created as C, A, B, so this list differs from the child order and the update
  // really has to move them.
  pack->levels = {roads[1], roads[2], roads[0]};  // play order A, B, C
  // The flag works as a one-time request: the next frame does the work and clears it.
  pack->updateLevelStuff = true;
  driver.RunFrames(1);
  EXPECT_FALSE(pack->updateLevelStuff);
  const Transform& t = packObject->transform();
  ASSERT_EQ(t.ChildCount(), 3u);
  EXPECT_EQ(t.GetChild(0)->gameObject().name, "1. A");
  EXPECT_EQ(t.GetChild(1)->gameObject().name, "2. B");
  EXPECT_EQ(t.GetChild(2)->gameObject().name, "3. C");
}

}  // namespace
}  // namespace voltrix
