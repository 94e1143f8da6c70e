// Static triangle meshes: a body sliding across the seam between two road pieces, and across
// the inner edges of one, keeps its height.
#include "platform/core/maths.h"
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

}  // namespace
}  // namespace voltrix::test
