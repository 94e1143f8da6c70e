// The opponent's side as the game loads it: the ghost car seen through scenery keeps the
// ghost's look, and only while something of the road stands between it and the camera.
#include "online/opponent_scene.h"

#include <memory>

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "online/multi_car_code.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

class GhostSilhouette : public ::testing::Test {
 protected:
  GhostSilhouette() {
    Log::SetStderr(false);
    Physics::Install(engine);
    const GameContentRead read = LoadGameContent();
    EXPECT_TRUE(read.content) << read.error;
    if (!read.content) return;
    content = std::make_shared<const GameContent>(*read.content);
    Time::SetFixedDeltaTime(content->programs.fixedStep);
    // The player's scene holds the one camera that is drawn.
    SceneManager::Register("Player", [this](Scene&) {
      GameObject* cam = GameObject::Create("Main Camera");
      cam->tag = "MainCamera";
      camera = cam->AddComponent<Camera>();
    });
    SceneManager::LoadMain("Player");
    RegisterOpponentScene(content);
    opponentScene = SceneManager::LoadAdditive(kOpponentScene);
    for (GameObject* each : FindGameObjectsWithTag(MultiCarCode::kTag)) replay = each->GetComponent<MultiCarCode>();
  }

  // The ghost spawned where the opponent's run begins, held still (no commands), with the
  // camera 10 units behind it and 3 up.
  VehicleController2* SpawnedGhost() {
    VehicleController2* car = replay->controller.Get();
    const glm::vec3 at = car->transform().Position();
    camera->transform().SetPositionAndRotation(at + glm::vec3(0, 3, -10), QuatFromEuler({16.7f, 0, 0}));
    replay->runTime = 5.0f;
    replay->StartProgram();
    EXPECT_TRUE(driver.RunUntil([&] { return replay->spawned; }, 20));
    return car;
  }

  // A wall of the opponent's world between the ghost and the camera.
  GameObject* Wall(const VehicleController2& car) {
    GameObject* wall = GameObject::Create("Wall");
    SceneManager::MoveToScene(*wall, *opponentScene);
    wall->transform().SetPosition(car.transform().Position() + glm::vec3(0, 1, -4));
    wall->AddComponent<BoxCollider>()->size = {6, 4, 0.5f};
    return wall;
  }

  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  std::shared_ptr<const GameContent> content;
  Camera* camera = nullptr;
  Scene* opponentScene = nullptr;
  MultiCarCode* replay = nullptr;
};

TEST_F(GhostSilhouette, IsPaintedInTheGhostsGoldNotThePlayersSilhouette) {
  ASSERT_TRUE(replay);
  VehicleController2* car = SpawnedGhost();
  GameObject* copy = car->silhouette.Get();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->ActiveSelf()) << "in plain view";
  const MaterialPtr ghost = GhostMaterial();
  // Everything of the ghost in view wears the ghost look.
  for (const MeshRenderer* drawn : car->gameObject().GetComponentsInChildren<MeshRenderer>())
    for (const MaterialPtr& m : drawn->sharedMaterials()) EXPECT_EQ(m->name, ghost->name) << drawn->gameObject().name;
  copy->SetActive(true);
  int slots = 0;
  for (const MeshRenderer* drawn : copy->GetComponentsInChildren<MeshRenderer>()) {
    for (const MaterialPtr& m : drawn->sharedMaterials()) {
      ASSERT_TRUE(m) << drawn->gameObject().name;
      ++slots;
      EXPECT_EQ(m->Shader(), "silhouette") << drawn->gameObject().name << " shows only through scenery";
      EXPECT_NE(m->name, "CarSilhouette") << drawn->gameObject().name << " would pass for the player's car";
      EXPECT_EQ(glm::vec3(m->Color()), glm::vec3(ghost->Color())) << drawn->gameObject().name;
      EXPECT_LE(m->Color().a, ghost->Color().a) << drawn->gameObject().name;
    }
  }
  EXPECT_GT(slots, 0);
}

TEST_F(GhostSilhouette, ShowsOnlyWhileTheOpponentsRoadHidesTheGhost) {
  ASSERT_TRUE(replay);
  VehicleController2* car = SpawnedGhost();
  ASSERT_NE(car->silhouette.Get(), nullptr);
  driver.RunFrames(3);
  EXPECT_FALSE(car->silhouette->ActiveSelf()) << "in plain view";
  GameObject* wall = Wall(*car);
  driver.RunFrames(3);
  EXPECT_TRUE(car->silhouette->ActiveSelf()) << "behind the wall";
  Destroy(wall);
  driver.RunFrames(3);
  EXPECT_FALSE(car->silhouette->ActiveSelf()) << "the wall is gone";
}

}  // namespace
}  // namespace voltrix
