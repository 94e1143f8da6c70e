// The single ray-cast wheel: one wheel holding up a level body, stepped by its runner.
#include "car_fixture.h"
#include "platform/core/headless.h"
#include "simulation/vehicle_script_runner.h"
#include "simulation/single_raycast_wheel.h"

namespace voltrix::test {
namespace {

class SingleWheel : public CarWorld {
 protected:
  // A 100 kg block whose mount "Mount" (under it) carries the wheel component on the visible
  // wheel's parent chain: block / Mount / Wheel. The mount is 0.5 above the floor, so a 0.4
  // wheel with 0.3 of travel is compressed by 0.2.
  SingleRaycastWheel* Block(glm::vec3 position = {0, 0.5f, 0}) {
    // The body is not handed to the wheel: `thisRigid` stays unset, so Start has to find it two
    // levels up. A test that sets it here would skip that search.
    GameObject* block = GameObject::Create("Trolley");
    block->transform().SetPosition(position);
    RigidBody* rigid = block->AddComponent<RigidBody>();
    rigid->mass = 100.0f;
    rigid->angularDrag = 0.0f;
    block->AddComponent<BoxCollider>()->size = {0.5f, 0.2f, 0.5f};
    GameObject* mount = GameObject::Create("Mount", &block->transform());
    GameObject* wheel = GameObject::Create("Wheel", &mount->transform());
    wheel->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({0.2f, 0.4f, 0.4f})));
    SingleRaycastWheel* w = wheel->AddComponent<SingleRaycastWheel>();
    w->wheelPosition = &mount->transform();
    w->wheel = &wheel->transform();
    w->suspensionDistance = 0.3f;
    w->spring = 3000.0f;
    w->damp = 100.0f;
    w->dynamicFriction = -1.0f;
    w->frictionCurve.keys = {{0, 500}};
    w->frictionSleepVelocity = 0.0001f;
    w->drivingForce = 200.0f;
    w->useSkids = true;
    w->minSkidVelocity = 1.0f;
    w->maxSkidVelocity = 4.0f;
    w->skidMarkCreator = GameObject::Create("Marks")->AddComponent<SkidMarks>();
    return w;
  }
  // One frame is enough for the components' Start to run. The fixture has turned automatic
  // simulation off and most tests here have no runner, so the frame applies no wheel step and
  // `firstCalc` is still true afterwards.
  void Start() { HeadlessDriver(engine, 50.0f).RunFrames(1); }
};

TEST_F(SingleWheel, StartMeasuresTheWheelAndFindsTheGrandparentsBody) {
  Floor();
  SingleRaycastWheel* w = Block();
  Start();
  EXPECT_NEAR(w->wheelSize, 0.4f, 1e-5f);
  EXPECT_NEAR(w->springLength, 0.7f, 1e-5f);
  ASSERT_TRUE(w->thisRigid);
  EXPECT_EQ(&w->thisRigid->gameObject(), &w->transform().Parent()->Parent()->gameObject());
  EXPECT_TRUE(w->firstCalc);
}

// Stands in for an opponent's runner, which steps a world of its own.
class OpponentRunner final : public Component, public VehicleScriptRunner {
 public:
  VOLTRIX_COMPONENT(OpponentRunner)
  std::vector<Component*> scripts;
  // Only records the wheel and does not step it, so forces arise just where a test calls
  // PhysicsUpdate itself.
  void AddVehicleScript(Component* script) override { scripts.push_back(script); }
};

// Stands in for the player's runner, which also steps the road's scripts.
class PlayerRunner final : public Component, public VehicleScriptRunner, public LevelScriptRunner {
 public:
  VOLTRIX_COMPONENT(PlayerRunner)
  std::vector<Component*> extraVehicleScripts;
  void AddVehicleScript(Component* script) override { extraVehicleScripts.push_back(script); }
  void AddPhysics(Component*) override {}
};

TEST_F(SingleWheel, JoinsTheRunnerOfItsOwnWorld) {
  GameObject* player = GameObject::Create("CarCode");
  player->tag = "CarCode";
  PlayerRunner* playerRunner = player->AddComponent<PlayerRunner>();
  GameObject* opponent = GameObject::Create("Opponent");
  opponent->tag = "MultiplayerCar";
  OpponentRunner* opponentRunner = opponent->AddComponent<OpponentRunner>();
  Scene* elsewhere = SceneManager::Create("OpponentWorld");
  struct Case {
    bool opponentHere;
    bool joinsOpponent;
  };
  // The wheel compares its own world with that of the opponent's scene. In the first case they
  // match and it joins the opponent; in the second the opponent has moved elsewhere, so the search
  // falls through to the object tagged "CarCode".
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SceneManager::MoveToScene(*opponent, c.opponentHere ? *scene : *elsewhere);
    // The lists are emptied for each case, because the wheel of the previous case remains in the
    // scene and its registration would otherwise be counted again.
    playerRunner->extraVehicleScripts.clear();
    opponentRunner->scripts.clear();
    SingleRaycastWheel* w = Block();
    Start();
    EXPECT_EQ(opponentRunner->scripts.size(), c.joinsOpponent ? 1u : 0u) << c.opponentHere;
    EXPECT_EQ(playerRunner->extraVehicleScripts.size(), c.joinsOpponent ? 0u : 1u) << c.opponentHere;
    if (c.joinsOpponent) {
      EXPECT_EQ(opponentRunner->scripts.front(), w);
    }
  }
}

TEST_F(SingleWheel, FirstStepAppliesNoForceThenTheWheelCarriesAndDrives) {
  Floor();
  SingleRaycastWheel* w = Block();
  Start();
  RigidBody* body = w->thisRigid.Get();
  body->SetVelocity({0, 0, 0});
  world->SyncTransforms();
  w->PhysicsUpdate();
  EXPECT_FALSE(w->firstCalc);
  EXPECT_TRUE(w->grounded);
  // The ray is 0.4 + 0.3 = 0.7 long and meets the floor 0.5 below the mount, which leaves 0.2. The
  // value is stored although no force was applied, so the next damper term does not start from
  // zero.
  EXPECT_NEAR(w->previousCompression, 0.2f, 1e-5f);
  Physics::Simulate(*world, kStep);
  // Gravity alone moved it: no spring, no drive.
  EXPECT_NEAR(body->Velocity().y, -9.81f * kStep, 1e-4f);
  EXPECT_EQ(body->Velocity().z, 0.0f);

  const float falling = body->Velocity().y;
  w->PhysicsUpdate();
  Physics::Simulate(*world, kStep);
  // At 0.2 of compression the spring gives 0.2 / 0.7 × 3000, about 857 N, which adds about 0.17
  // units per second to 100 kg in one step and so clears the 0.1 margin.
  EXPECT_GT(body->Velocity().y, falling - 9.81f * kStep + 0.1f);  // the compressed spring pushes up
  EXPECT_GT(body->Velocity().z, 0.0f);  // and the wheel drives forward
}

TEST_F(SingleWheel, OnAMovingObjectTheStripIndexIsKept) {
  Floor({0, 0, 0}, 10.0f, true);
  SingleRaycastWheel* w = Block();
  Start();
  // Marks belong to the part that the first step skips. Without this line the index would be kept
  // for that reason, and the test would say nothing about the moving floor.
  w->firstCalc = false;
  w->lastSkid = 5;
  world->SyncTransforms();
  w->thisRigid->SetVelocity({3, 0, 0});
  w->PhysicsUpdate();
  EXPECT_EQ(w->lastSkid, 5);
  EXPECT_EQ(w->skidMarkCreator->SectionCount(), 0);
}

TEST_F(SingleWheel, SlidingOnStillGroundLaysAMarkAndAMissBreaksTheStrip) {
  Floor({0, 0, 0}, 10.0f);
  SingleRaycastWheel* w = Block();
  Start();
  w->firstCalc = false;
  world->SyncTransforms();
  w->thisRigid->SetVelocity({2, 0, 0});
  w->PhysicsUpdate();
  ASSERT_GE(w->lastSkid, 0);
  // The sideways speed of 2 is above `minSkidVelocity` (1), and 2 / 4 of `maxSkidVelocity` gives
  // 0.5.
  EXPECT_NEAR(w->skidMarkCreator->Section(w->lastSkid).opacity, 0.5f, 1e-5f);

  w->thisRigid->transform().SetPosition({0, 5, 0});
  world->SyncTransforms();
  w->PhysicsUpdate();
  EXPECT_FALSE(w->grounded);
  EXPECT_EQ(w->lastSkid, -1);
  EXPECT_EQ(w->previousCompression, 0.0f);
  // With no compression the wheel hangs at the end of its travel, half its 0.4 diameter short of
  // the ray's end: -(0.7 - 0 - 0.2) = -0.5.
  EXPECT_NEAR(w->wheel->LocalPosition().y, -(0.7f - 0.2f), 1e-5f);
}

TEST_F(SingleWheel, MountKeepsItsFixedSteeringAngle) {
  Floor();
  SingleRaycastWheel* w = Block();
  w->steeringAngle = 20.0f;
  Start();
  world->SyncTransforms();
  w->PhysicsUpdate();
  // The block itself is not turned, so the mount's world yaw equals the local yaw that the step
  // sets.
  const glm::vec3 forward = w->wheelPosition->Forward();
  EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 20.0f, 1e-3f);
}

}  // namespace
}  // namespace voltrix::test
