// Static triangle meshes: a body sliding across the seam between two road pieces, and across
// the inner edges of one, keeps its height.
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

struct SlideCase {
  const char* what;
  float yaw;  // degrees: the box slides with its edges square to the seam, or not
  glm::vec3 velocity;
};

void PrintTo(const SlideCase& c, std::ostream* out) { *out << c.what; }

class SeamSlide : public PhysicsTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SeamSlide, ABoxSlidesAcrossTwoRoadPiecesWithoutAVerticalBump) {
  const SlideCase& c = GetParam();
  // Two pieces meeting at z = 0 with matching vertices, each its own object and collider.
  for (int piece = 0; piece < 2; ++piece) {
    GameObject* road = GameObject::Create(piece == 0 ? "Near" : "Far");
    auto* collider = road->AddComponent<MeshCollider>();
    collider->sharedMesh = piece == 0 ? Grid(-6, -6, 6, 0, 0, 6, 3) : Grid(-6, 0, 6, 6, 0, 6, 3);
    collider->friction = 0;
  }
  GameObject* box = Box("Box", {0, 0.2f, -4}, {1, 0.4f, 1}, 1.0f);
  box->transform().SetRotation(QuatFromEuler({0, c.yaw, 0}));
  box->GetComponent<Collider>()->friction = 0;
  auto* body = box->GetComponent<RigidBody>();
  body->angularDrag = 0;
  Step(25);  // settle
  const float restY = box->transform().Position().y;

  body->SetVelocity(c.velocity);
  float highest = restY, lowest = restY, fastestUp = 0, tilt = 0;
  for (int i = 0; i < 60; ++i) {
    Step();
    const float y = box->transform().Position().y;
    highest = std::max(highest, y);
    lowest = std::min(lowest, y);
    fastestUp = std::max(fastestUp, std::abs(body->Velocity().y));
    tilt = std::max(tilt, 1.0f - box->transform().Up().y);
  }
  ASSERT_GT(box->transform().Position().z, 1.0f) << "crossed the seam";
  // Uncorrected inner edges throw such a box up by tens of centimetres at well over 1 m/s.
  EXPECT_LT(highest - restY, 2e-3f) << c.what;
  EXPECT_LT(restY - lowest, 5e-3f) << c.what;
  EXPECT_LT(fastestUp, 0.1f) << c.what;
  EXPECT_LT(tilt, 1e-3f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SeamSlide,
                         ::testing::Values(SlideCase{"square to the seam", 0, {0, 0, 6}},
                                           SlideCase{"turned, along the diagonals", 30, {0, 0, 6}},
                                           SlideCase{"slanting across", 0, {3, 0, 6}}));

TEST_F(PhysicsTest, StaticMeshesOfOneLayerShareAShapeButAnswerForThemselves) {
  GameObject* near = GameObject::Create("Near");
  near->AddComponent<MeshCollider>()->sharedMesh = Grid(-2, -2, 2, 0, 0, 2, 2);
  GameObject* far = GameObject::Create("Far");
  far->AddComponent<MeshCollider>()->sharedMesh = Grid(-2, 0, 2, 2, 0, 2, 2);
  far->SetLayer(2);
  GameObject* ball = Sphere("Ball", {0, 1, 1}, 0.25f, 1.0f);
  auto* log = ball->AddComponent<ContactLog>();
  Step(40);
  ASSERT_NE(log->First("CollisionEnter"), nullptr);
  EXPECT_EQ(log->First("CollisionEnter")->other, "Far");
  EXPECT_EQ(world->Raycast({0, 5, -1}, {0, -1, 0}, 10, 1 << 2), std::nullopt)
      << "the near piece is on layer 0";
  // Moving one piece by hand moves its triangles once the world is told.
  far->transform().SetPosition({0, -1, 0});
  world->SyncTransforms();
  const auto hit = world->Raycast({0, 5, 1.5f}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, -1.0f, 1e-4f);
  EXPECT_EQ(hit->collider->gameObject().name, "Far");
}

struct EdgeRayCase {
  const char* what;
  glm::vec2 at;  // x, z where the ray meets the road
  glm::vec3 direction;
};

void PrintTo(const EdgeRayCase& c, std::ostream* out) { *out << c.what; }

class RaysOnEdges : public PhysicsTest, public ::testing::WithParamInterface<EdgeRayCase> {};

TEST_P(RaysOnEdges, MeetTheRoadWithItsExactNormal) {
  const EdgeRayCase& c = GetParam();
  // Cells of 5 m, and a second piece joined at z = 10 with matching vertices.
  GameObject* road = GameObject::Create("Road");
  road->AddComponent<MeshCollider>()->sharedMesh =
      std::make_shared<const Mesh>(PlaneMesh({20, 20}, {4, 4}));
  GameObject* next = GameObject::Create("Next");
  next->AddComponent<MeshCollider>()->sharedMesh =
      std::make_shared<const Mesh>(PlaneMesh({20, 20}, {4, 4}, {0, 0, 20}));
  const glm::vec3 target(c.at.x, 0, c.at.y);
  for (float height : {0.2f, 0.63f, 3.0f}) {
    const glm::vec3 direction = glm::normalize(c.direction);
    const glm::vec3 origin = target - direction * (height / -direction.y);
    const float expected = glm::distance(origin, target);
    const auto hit = world->Raycast(origin, direction, 2 * expected);
    ASSERT_TRUE(hit) << c.what << " from " << height << " m";
    EXPECT_NEAR(hit->distance, expected, 1e-5f) << c.what;
    EXPECT_NEAR(hit->point.x, target.x, 1e-5f) << c.what;
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-6f) << c.what;
    EXPECT_NEAR(hit->point.z, target.z, 1e-5f) << c.what;
    EXPECT_NEAR(hit->normal.x, 0.0f, 1e-6f) << c.what;
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-6f) << c.what;
    EXPECT_NEAR(hit->normal.z, 0.0f, 1e-6f) << c.what;
  }
}

// A wheel's ray leans with the car: (-0.063, -0.997, 0.039) is one from a drifting car.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaysOnEdges,
    ::testing::Values(
        EdgeRayCase{"on an edge along x", {2.3f, 5}, {0, -1, 0}},
        EdgeRayCase{"on an edge along z", {-5, -3.1f}, {0, -1, 0}},
        EdgeRayCase{"on a diagonal", {2.5f, 2.5f}, {0, -1, 0}},
        EdgeRayCase{"on a vertex", {5, 5}, {0, -1, 0}},
        EdgeRayCase{"on the corner of four cells", {0, 0}, {0, -1, 0}},
        EdgeRayCase{"on the seam between pieces", {1.7f, 10}, {0, -1, 0}},
        EdgeRayCase{"on a vertex of the seam", {5, 10}, {0, -1, 0}},
        EdgeRayCase{"leaning, on an edge", {2.3f, 5}, {-0.063f, -0.997f, 0.039f}},
        EdgeRayCase{"leaning, on a vertex", {5, 5}, {-0.063f, -0.997f, 0.039f}},
        EdgeRayCase{"leaning, on the seam's vertex", {-5, 10}, {0.3f, -1, -0.2f}},
        EdgeRayCase{"leaning, on a diagonal", {-2.5f, -2.5f}, {0.2f, -1, 0.2f}}));

struct HullSlideCase {
  const char* what;
  CollisionDetectionMode mode;
  float centreOfMassY;  // in the body's axes; NaN keeps the hull's own centre
};

void PrintTo(const HullSlideCase& c, std::ostream* out) { *out << c.what; }

class HullSlide : public PhysicsTest, public ::testing::WithParamInterface<HullSlideCase> {};

TEST_P(HullSlide, AConvexHullSlidesAndTurnsAcrossInnerEdgesWithoutABump) {
  const HullSlideCase& c = GetParam();
  GameObject* road = GameObject::Create("Road");
  auto* surface = road->AddComponent<MeshCollider>();
  surface->sharedMesh = std::make_shared<const Mesh>(PlaneMesh({200, 200}, {40, 40}));
  surface->friction = 0;
  // A car's hull lying on the road, its object origin at the hull's underside.
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({0.3f, 0, -30.2f});
  auto* body = car->AddComponent<RigidBody>();
  body->mass = 1200;
  body->angularDrag = 0;
  body->collisionDetectionMode = c.mode;
  GameObject* hull = GameObject::Create("Col", &car->transform());
  hull->transform().SetLocalPosition({0, 0.3f, 0});
  auto* collider = hull->AddComponent<MeshCollider>();
  collider->sharedMesh = BoxMesh({1.8f, 0.6f, 4.2f});
  collider->convex = true;
  collider->friction = 0;
  if (!std::isnan(c.centreOfMassY)) body->SetCenterOfMass({0, c.centreOfMassY, 0});
  Step(25);
  const float restY = car->transform().Position().y;
  body->SetVelocity({7.3f, 0, 18.1f});
  body->SetAngularVelocity({0, 0.9f, 0});
  float speed = 19.5f, worstLoss = 0, fastestUp = 0, highest = restY, lowest = restY, tilt = 0;
  for (int i = 0; i < 80; ++i) {
    Step();
    const glm::vec3 v = body->Velocity();
    const float now = glm::length(glm::vec2(v.x, v.z));
    worstLoss = std::max(worstLoss, speed - now);
    speed = now;
    fastestUp = std::max(fastestUp, std::abs(v.y));
    highest = std::max(highest, car->transform().Position().y);
    lowest = std::min(lowest, car->transform().Position().y);
    tilt = std::max(tilt, 1.0f - car->transform().Up().y);
  }
  EXPECT_GT(car->transform().Position().z, -5.0f) << "crossed half a dozen seams";
  // Caught on an edge (or pushed by a contact made from below), the hull loses metres per
  // second in a step and is thrown up at metres per second. Settling by a millimetre or two as
  // its corners pass over edges is all that is left.
  EXPECT_LT(worstLoss, 0.05f) << c.what << ": m/s lost in one step";
  EXPECT_LT(fastestUp, 0.2f) << c.what;
  EXPECT_LT(highest - restY, 2e-3f) << c.what;
  EXPECT_LT(restY - lowest, 5e-3f) << c.what;
  EXPECT_LT(tilt, 1e-3f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HullSlide,
    ::testing::Values(
        HullSlideCase{"discrete", CollisionDetectionMode::Discrete, std::nanf("")},
        HullSlideCase{"continuous", CollisionDetectionMode::ContinuousDynamic, std::nanf("")},
        HullSlideCase{"continuous, centre of mass below the road",
                      CollisionDetectionMode::ContinuousDynamic, -0.4f},
        HullSlideCase{"discrete, centre of mass below the road", CollisionDetectionMode::Discrete,
                      -0.4f}));

}  // namespace
}  // namespace voltrix::test
