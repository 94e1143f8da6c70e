// Stepping: one Bullet step per Simulate call, automatic simulation, separate worlds.
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

using StepTest = PhysicsTest;

struct FallCase {
  float dt;
  int steps;
};

// Each FallCase runs as its own test with a fresh fixture, so StepCount starts from zero and must
// equal the case's steps exactly.
class FreeFall : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FreeFall, MatchesTheIntegratorsClosedForm) {
  const auto [dt, steps] = GetParam();
  GameObject* ball = Sphere("Ball", {0, 100, 0}, 0.5f, 2.0f);
  auto* body = ball->GetComponent<RigidBody>();
  body->angularDrag = 0;
  for (int i = 0; i < steps; ++i) Physics::Simulate(*world, dt);
  // Semi-implicit Euler from rest: v_n = n g dt, y_n = y_0 + g dt² n (n + 1) / 2.
  const double g = -9.81, n = steps;
  // For 50 steps of 0.02 s the drop is 9.81 · 0.0004 · 1275 = 5.003, where the continuous ½ g t²
  // gives 4.905. The gap is far wider than the tolerance, so an integrator that moves the ball
  // before updating its velocity fails here.
  const double expectedY = 100 + g * dt * dt * n * (n + 1) / 2;
  // The fixed 1e-4 carries the one-step case: its drop is only 0.0039, and floats near 100 are
  // already about 8e-6 apart.
  EXPECT_NEAR(ball->transform().Position().y, expectedY, 1e-4 * std::abs(expectedY - 100) + 1e-4);
  EXPECT_NEAR(body->Velocity().y, g * dt * n, 1e-4 * std::abs(g * dt * n));
  EXPECT_FLOAT_EQ(ball->transform().Position().x, 0);
  EXPECT_EQ(world->StepCount(), steps);
}

INSTANTIATE_TEST_SUITE_P(Steps, FreeFall,
                         ::testing::Values(FallCase{0.02f, 1}, FallCase{0.02f, 50},
                                           FallCase{1.0f / 60.0f, 90}));

TEST_F(StepTest, ForcesBetweenStepsActInTheNextStepOnly) {
  GameObject* box = Box("Box", {0, 0, 0}, {1, 1, 1}, 4.0f);
  auto* body = box->GetComponent<RigidBody>();
  body->useGravity = false;
  body->AddForce({8, 0, 0});
  body->AddForce({8, 0, 0});  // summed: 16 N for one step
  Step();
  EXPECT_NEAR(body->Velocity().x, 16.0f / 4.0f * kStep, 1e-6f);
  // No force is added before this step, so an unchanged velocity shows the sum was cleared; a
  // force that persisted would double it.
  Step();
  EXPECT_NEAR(body->Velocity().x, 16.0f / 4.0f * kStep, 1e-6f) << "a force lasts one step";
}

TEST_F(StepTest, DragScalesVelocityOncePerStep) {
  GameObject* box = Box("Box", {0, 0, 0}, {1, 1, 1}, 1.0f);
  auto* body = box->GetComponent<RigidBody>();
  body->useGravity = false;
  body->drag = 5.0f;
  body->SetVelocity({10, 0, 0});
  Step(3);
  // Drag divides the velocity by 1 + step · drag, so it shrinks toward zero without changing sign
  // however large the drag. Three steps multiply by this factor three times.
  const float keep = 1.0f / (1.0f + kStep * 5.0f);
  EXPECT_NEAR(body->Velocity().x, 10 * keep * keep * keep, 1e-3f);
}

TEST_F(StepTest, AutomaticSimulationStepsEveryWorldOncePerFixedStep) {
  Physics::SetAutoSimulation(true);
  GameObject* ball = Sphere("Ball", {0, 10, 0}, 0.5f, 1.0f);
  HeadlessDriver(engine, 50).RunFrames(10);  // one fixed step of 0.02 s per frame
  EXPECT_EQ(world->StepCount(), 10);
  EXPECT_LT(ball->transform().Position().y, 10.0f);
}

TEST_F(StepTest, WithAutomaticSimulationOffAWorldNobodyStepsNeverMoves) {
  GameObject* ball = Sphere("Ball", {0, 10, 0}, 0.5f, 1.0f);
  Scene* other = SceneManager::Create("Other");
  // New objects go to the active scene, so the switch has to come after the first ball and before
  // the second.
  SceneManager::SetActive(other);
  GameObject* stepped = Sphere("Stepped", {0, 10, 0}, 0.5f, 1.0f);
  PhysicsWorld* otherWorld = PhysicsWorld::Of(*other);
  HeadlessDriver driver(engine, 50);
  for (int i = 0; i < 20; ++i) {
    driver.RunFrames(1);
    Physics::Simulate(*otherWorld, kStep);
  }
  // Exact equality is intended: without a step nothing may write the pose, not even a rounding
  // error.
  EXPECT_EQ(ball->transform().Position(), glm::vec3(0, 10, 0));
  EXPECT_EQ(world->StepCount(), 0);
  EXPECT_LT(stepped->transform().Position().y, 9.5f);
}

TEST_F(StepTest, TwoWorldsSideBySideNeverInteract) {
  // World A: a floor and a box resting on it. World B: a box at the same place, no floor.
  Floor();
  GameObject* boxA = Box("BoxA", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
  Scene* sceneB = SceneManager::Create("B");
  SceneManager::SetActive(sceneB);
  GameObject* boxB = Box("BoxB", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
  PhysicsWorld* worldB = PhysicsWorld::Of(*sceneB);
  for (int i = 0; i < 50; ++i) {
    Physics::Simulate(*world, kStep);
    Physics::Simulate(*worldB, kStep);
  }
  EXPECT_NEAR(boxA->transform().Position().y, 0.5f, 0.02f);
  EXPECT_LT(boxB->transform().Position().y, -2.0f) << "box B fell through A's floor";
  // Rays see their own world only.
  const auto hitA = world->Raycast({5, 10, 5}, {0, -1, 0}, 100);
  ASSERT_TRUE(hitA);
  EXPECT_EQ(hitA->collider->gameObject().name, "Floor");
  const auto hitB = worldB->RaycastAll({0, 10, 0}, {0, -1, 0}, 100);
  for (const RaycastHit& hit : hitB) EXPECT_EQ(hit.collider->gameObject().GetScene(), sceneB);
  // The same ray that hit the floor in world A finds nothing here.
  EXPECT_FALSE(worldB->Raycast({5, 10, 5}, {0, -1, 0}, 100));
}

TEST_F(StepTest, MovingARootToAnotherSceneMovesItsBodyToThatWorld) {
  Floor();
  GameObject* car = Box("Car", {0, 3, 0}, {1, 1, 1}, 1.0f);
  Step();
  Scene* sim = SceneManager::Create("Sim2");
  PhysicsWorld* simWorld = PhysicsWorld::Of(*sim);
  SceneManager::MoveToScene(*car, *sim);
  // Cast before either world steps again, so the move itself must have taken the body out. The car
  // hung above the floor and would be hit first if it were still here.
  const auto old = world->Raycast({0, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->collider->gameObject().name, "Floor") << "the old world no longer holds the car";
  const auto hit = simWorld->Raycast({0, 10, 0}, {0, -1, 0}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "Car");
  const float before = car->transform().Position().y;
  Step(10);
  EXPECT_EQ(car->transform().Position().y, before) << "the old world no longer moves it";
  for (int i = 0; i < 200; ++i) Physics::Simulate(*simWorld, kStep);
  EXPECT_LT(car->transform().Position().y, -10.0f) << "no floor in the new world";
}

TEST_F(StepTest, AWorldGoesWithItsScene) {
  Scene* doomed = SceneManager::Create("Doomed");
  SceneManager::SetActive(doomed);
  Box("Box", {0, 0, 0}, {1, 1, 1}, 1.0f);
  // The reference is taken while the scene is alive and tested at both stages: once the unload is
  // requested, and again after it finishes.
  PhysicsWorldRef ref(PhysicsWorld::Of(*doomed));
  EXPECT_TRUE(ref);
  SceneManager::UnloadAsync(doomed);
  EXPECT_FALSE(ref) << "an unloading scene's world is no longer handed out";
  engine.FinishSceneUnloads();
  EXPECT_FALSE(ref);
  // The unloaded scene was the active one, so the fixture's scene is made active again.
  SceneManager::SetActive(scene);
  Step();  // the other world is unaffected
  EXPECT_EQ(world->StepCount(), 1);
}

}  // namespace
}  // namespace voltrix::test
