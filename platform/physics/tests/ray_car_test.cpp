// A car on four ray-cast springs, as the game's cars ride: standing still on a box floor, and
// sliding through a turn across the seams of a subdivided road.
#include <functional>

#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/tests/ray_car.h"

namespace voltrix::test {
namespace {

struct FloorCase {
  const char* what;
  std::function<void(GameObject&)> build;  // a floor whose top is at y = 0
};

void PrintTo(const FloorCase& c, std::ostream* out) { *out << c.what; }

class RayCarAtRest : public PhysicsTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(RayCarAtRest, StaysWhereItStands) {
  const FloorCase& c = GetParam();
  GameObject* floor = GameObject::Create("Floor");
  c.build(*floor);
  RayCar car({3.3f, RayCar::kRideHeight, -2.1f}, 17);
  // Settle, then watch: a wheel normal a few thousandths off the vertical pushes the car along
  // at centimetres per second within these seconds, as nothing grips the ground.
  for (int i = 0; i < 100; ++i) {
    car.Push(*world, kStep);
    Step();
  }
  const glm::vec3 settled = car.object->transform().Position();
  float fastest = 0;
  for (int i = 0; i < 150; ++i) {
    car.Push(*world, kStep);
    Step();
    const glm::vec3 v = car.body->Velocity();
    fastest = std::max(fastest, glm::length(glm::vec2(v.x, v.z)));
  }
  const glm::vec3 moved = car.object->transform().Position() - settled;
  EXPECT_EQ(car.misses, 0) << c.what;
  EXPECT_NEAR(car.object->transform().Position().y, RayCar::kRideHeight, 2e-3f) << c.what;
  EXPECT_LT(fastest, 1e-3f) << c.what << ": metres per second";
  EXPECT_LT(glm::length(glm::vec2(moved.x, moved.z)), 1e-3f) << c.what << ": metres in 3 s";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayCarAtRest,
    ::testing::Values(
        FloorCase{"box",
                  [](GameObject& o) {
                    o.transform().SetPosition({0, -0.5f, 0});
                    o.AddComponent<BoxCollider>()->size = {100, 1, 100};
                  }},
        FloorCase{"box turned about the vertical",
                  [](GameObject& o) {
                    o.transform().SetPosition({0, -0.5f, 0});
                    o.transform().SetRotation(QuatFromEuler({0, 33, 0}));
                    o.AddComponent<BoxCollider>()->size = {100, 1, 100};
                  }},
        FloorCase{"scaled box off centre",
                  [](GameObject& o) {
                    o.transform().SetLocalScale({40, 2, 60});
                    auto* box = o.AddComponent<BoxCollider>();
                    box->center = {0.1f, -0.25f, -0.05f};
                    box->size = {2, 0.5f, 2};
                  }},
        FloorCase{"triangle mesh", [](GameObject& o) {
                    o.AddComponent<MeshCollider>()->sharedMesh =
                        std::make_shared<const Mesh>(PlaneMesh({100, 100}, {10, 10}));
                  }}));

struct TurnCase {
  const char* what;
  CollisionDetectionMode mode;
  float centreOfMassY;  // in the car's axes; NaN keeps the colliders' own centre
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.what; }

class RayCarTurning : public PhysicsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(RayCarTurning, SlidesAcrossTheSeamsOfASubdividedRoadWithoutLosingSpeed) {
  const TurnCase& c = GetParam();
  // One collider of 5 m cells: the car crosses a seam between triangles every few steps.
  GameObject* road = GameObject::Create("Road");
  road->AddComponent<MeshCollider>()->sharedMesh =
      std::make_shared<const Mesh>(PlaneMesh({200, 200}, {40, 40}));
  RayCar car({0.3f, RayCar::kRideHeight, -30.2f}, 0);
  car.body->collisionDetectionMode = c.mode;
  // Cars lower their centre of mass for stability, even below the road.
  if (!std::isnan(c.centreOfMassY)) car.body->SetCenterOfMass({0, c.centreOfMassY, 0});
  for (int i = 0; i < 25; ++i) {
    car.Push(*world, kStep);
    Step();
  }
  // Sliding sideways at 19.5 m/s while turning, as a car drifts through a bend.
  car.body->SetVelocity({7.3f, 0, 18.1f});
  car.body->SetAngularVelocity({0, 0.9f, 0});
  float worstLoss = 0, fastestVertical = 0, lowest = 1e9f, highest = -1e9f;
  int misses = 0;
  float speed = 19.5f;
  for (int i = 0; i < 80; ++i) {
    car.Push(*world, kStep);
    Step();
    const glm::vec3 v = car.body->Velocity();
    const float now = glm::length(glm::vec2(v.x, v.z));
    worstLoss = std::max(worstLoss, speed - now);
    speed = now;
    fastestVertical = std::max(fastestVertical, std::abs(v.y));
    const float y = car.object->transform().Position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    misses += car.misses;
  }
  EXPECT_GT(car.object->transform().Position().z, -5.0f) << "crossed half a dozen seams";
  EXPECT_EQ(misses, 0) << c.what;
  // A seam that catches the car takes metres per second off it within a step and drops it.
  EXPECT_LT(worstLoss, 0.05f) << c.what << ": m/s lost in one step";
  EXPECT_LT(fastestVertical, 0.05f) << c.what;
  EXPECT_LT(highest - lowest, 0.01f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayCarTurning,
    ::testing::Values(
        TurnCase{"discrete", CollisionDetectionMode::Discrete, std::nanf("")},
        TurnCase{"continuous", CollisionDetectionMode::ContinuousDynamic, std::nanf("")},
        TurnCase{"continuous, centre of mass at the hull's floor",
                 CollisionDetectionMode::ContinuousDynamic, RayCar::kMountHeight},
        TurnCase{"continuous, centre of mass below the road",
                 CollisionDetectionMode::ContinuousDynamic, -0.3f},
        TurnCase{"discrete, centre of mass below the road", CollisionDetectionMode::Discrete,
                 -0.3f}));

}  // namespace
}  // namespace voltrix::test
