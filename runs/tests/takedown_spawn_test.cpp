// The takedown target's spawner in a level screen: the scripted car is placed with each build of
// the road, painted, handed to the player's runner and driven in step with the run.
#include "effects/set_all_materials.h"
#include "mechanics/enemy_vehicle_spawner.h"
#include "mechanics/standalone_car_code.h"
#include "mechanics/standalone_program.h"
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/rounding.h"
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

class TakedownScreen : public LevelScreen {
 protected:
  TakedownScreen() {
    paint = Material::Create("lit", {0.5f, 0.5f, 0.5f, 1});
    trim = Material::Create("lit", {0.1f, 0.1f, 0.1f, 1});
    targetPaint = Material::Create("lit");
    zone = Material::Create("transparent");

    program = road->gameObject().AddComponent<StandaloneProgram>();
    program->vehicleSelection = 1;
    program->carCode = {CarProgram{kThrottle, 1.0f, 2.0f, 0}};
    program->carColor = {0.9f, 0.1f, 0.1f, 1};

    GameObject* setter = Make("Materials");
    SetAllMaterials* setMats = setter->AddComponent<SetAllMaterials>();
    GameObject* direction = Make("SpawnDirection");
    direction->transform().SetEulerAngles({0, 90, 0});

    // The spawner sits in the road's piece, so every build of the road has one.
    GameObject* piece = &builder->trackPieces[0]->gameObject();
    GameObject* spawnerObject = Make("EnemySpawner", &piece->transform());
    spawnerObject->transform().SetLocalPosition({0, 0.1f, 20});
    StandaloneCarCode* enemyCode = spawnerObject->AddComponent<StandaloneCarCode>();
    EnemyVehicleSpawner* spawner = spawnerObject->AddComponent<EnemyVehicleSpawner>();
    spawner->mainCarCode = code;
    spawner->trackBuilder = builder;
    spawner->enemyVehicleCode = enemyCode;
    spawner->enemyVehicle = EnemyTemplate();
    spawner->rotationRef = &direction->transform();
    spawner->zoneMat = zone;
    spawner->zoneColor = {0, 1, 0, 0.5f};
    spawner->setMats = setMats;
    spawner->toReplace = paint;
    spawner->newMat = targetPaint;
  }

  /// A drivable car on four wheel rays, held kinematic until its first command; its body is
  /// painted `paint` with `trim` beside it.
  GameObject* EnemyTemplate() {
    GameObject* model = Make("TargetModel");
    const glm::vec3 pivots[] = {{0.8f, 0.35f, 1.2f}, {-0.8f, 0.35f, 1.2f}, {0.8f, 0.35f, -1.2f}, {-0.8f, 0.35f, -1.2f}};
    const char* names[] = {"FR", "FL", "BR", "BL"};
    for (int i = 0; i < 4; ++i) {
      GameObject* wheel = Make(names[i], &model->transform());
      wheel->transform().SetLocalPosition(pivots[i]);
      wheel->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({0.3f, 0.7f, 0.7f})));
    }
    GameObject* shell = Make("Shell", &model->transform());
    shell->tag = "Body";
    shell->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({1.8f, 0.6f, 3.6f}, {0, 0.8f, 0})));
    shell->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint, trim});
    GameObject* col = Make("Col", &model->transform());
    col->tag = "Vehicle";
    col->SetLayer(8);
    col->AddComponent<BoxCollider>()->size = {1.8f, 0.8f, 3.6f};
    col->GetComponent<BoxCollider>()->center = {0, 0.8f, 0};
    model->SetActive(false);

    GameObject* car = Make("TargetCar");
    car->tag = "Target";
    RigidBody* rigid = car->AddComponent<RigidBody>();
    rigid->mass = 1000.0f;
    rigid->isKinematic = true;
    VehicleController2* c = car->AddComponent<VehicleController2>();
    c->thisRigid = rigid;
    VehicleData first;
    first.modelTemplate = model;
    first.name = "Other";
    VehicleData second = first;
    second.name = "Target";
    c->vehicles = {first, second};
    for (int i = 0; i < 6; ++i)
      c->vehicletypes.push_back(VehicleStats{static_cast<VehicleType>(i), 1000, 30, 10, -400});
    for (const char* name : {"MFR", "MFL", "MBR", "MBL"})
      c->wheelPositions.push_back(&Make(name, &car->transform())->transform());
    c->suspensionDistance = 0.3f;
    c->spring = 9000.0f;
    c->damp = 2000.0f;
    c->collisionMask = ~(1 << 8);
    c->frictionSleepVelocity = 0.0001f;
    c->dynamicFriction = -1.0f;
    c->frictionCurve.keys = {{0, 5000}, {2, 2000}, {10, 400}};
    car->SetActive(false);
    return car;
  }

  /// The scripted car's runner of the road built in `scene`, or null.
  StandaloneCarCode* EnemyIn(const Scene* scene) {
    for (const auto& slot : Engine::Get().Objects()) {
      const GameObject* o = slot.object.get();
      if (!o || o->GetScene() != scene || o->IsBeingDestroyed() || !o->ActiveInHierarchy()) continue;
      if (auto* runner = o->GetComponent<StandaloneCarCode>()) return runner;
    }
    return nullptr;
  }

  MaterialPtr paint, trim, targetPaint, zone;
  StandaloneProgram* program = nullptr;
};

TEST_F(TakedownScreen, EachBuildPlacesThePaintedTargetCarStandingAtTheSpawner) {
  Open();
  StandaloneCarCode* enemy = EnemyIn(runnerObject->GetScene());
  ASSERT_NE(enemy, nullptr);
  GameObject* car = enemy->vehicle.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->ActiveSelf());
  EXPECT_EQ(car->transform().Parent(), &enemy->transform());
  EXPECT_NEAR(glm::distance(car->transform().Position(), enemy->transform().Position()), 0.0f, 1e-4f);
  EXPECT_NEAR(std::abs(glm::dot(car->transform().Rotation(), QuatFromEuler({0, 90, 0}))), 1.0f, 1e-5f);
  EXPECT_EQ(enemy->carProgram.Get(), program);
  EXPECT_EQ(enemy->controller.Get(), car->GetComponent<VehicleController2>());
  EXPECT_EQ(enemy->controller->selectedVehicle, 1);
  EXPECT_TRUE(enemy->controller->spawned);
  EXPECT_FLOAT_EQ(enemy->fixedTimestep, 0.02f);
  // The collision part meets the player's car on the default layer.
  ASSERT_TRUE(enemy->controller->currentCol);
  EXPECT_EQ(enemy->controller->currentCol->Layer(), 0);
  // Painted: the body material replaced, its neighbour kept; the paint takes the program's colour.
  MeshRenderer* body = car->GetComponentInChildren<MeshRenderer>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->sharedMaterials(), (std::vector<MaterialPtr>{targetPaint, trim}));
  EXPECT_EQ(targetPaint->Color(), program->carColor);
  EXPECT_EQ(zone->Color(), glm::vec4(0, 1, 0, 0.5f));
  // In the level screen nothing steps it: it stands where it was spawned.
  const glm::vec3 standing = car->transform().Position();
  driver.RunFrames(50);
  EXPECT_FALSE(enemy->spawned);
  EXPECT_EQ(car->transform().Position(), standing);
}

TEST_F(TakedownScreen, InARunTheTargetTakesItsFirstCommandInTheEleventhStepAndDrives) {
  Open();
  Add(0, 3.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  StandaloneCarCode* enemy = EnemyIn(code->simScene.Get());
  ASSERT_NE(enemy, nullptr);
  // Only the run's copy is stepped: the lists were emptied when the run started.
  ASSERT_EQ(code->physicsScripts.size(), 1u);
  EXPECT_EQ(code->physicsScripts[0].Get(), enemy);
  ASSERT_TRUE(driver.RunUntil([&] { return enemy->currentCommand == 1; }, 100));
  EXPECT_EQ(RoundToInt(code->timer / code->fixedTimestep), 11);
  GameObject* car = enemy->vehicle.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_FALSE(car->GetComponent<RigidBody>()->isKinematic);
  const glm::vec3 start = car->transform().Position();
  driver.RunFrames(50);
  // Turned 90 degrees at the spawn: it drives along +x.
  const glm::vec3 moved = car->transform().Position() - start;
  EXPECT_GT(moved.x, 0.5f);
  EXPECT_LT(std::abs(moved.z), 0.25f * moved.x);
}

}  // namespace
}  // namespace voltrix::test
