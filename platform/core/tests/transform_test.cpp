/*
 * Pins the rotation conventions and the transform hierarchy. The Euler tests fix the direction and
 * order of the three turns, demand bit-identical results from QuatFromEuler and from the product
 * written out here, and check the way back to angles. The engine tests then place transforms with
 * simple yaws and scales whose results can be worked out by hand. They cover parenting, conversion
 * between local and world space, aiming, sibling order and the change stamp. Apart from the
 * bitwise test, vectors are mostly compared with a small tolerance.
 */
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "fixture.h"
#include "platform/core/maths.h"

namespace voltrix::test {
namespace {

// Holds when each component is within 1e-4 of the expected one, an absolute margin that suits the
// small values used here.
MATCHER_P(Near, expected, "") {
  return glm::all(glm::epsilonEqual(arg, expected, 1e-4f));
}

TEST(Euler, PositiveYawTurnsForwardTowardRight) {
  // A yaw of 90 takes +z to +x, so forward turns to the right.
  EXPECT_THAT(QuatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), Near(glm::vec3(1, 0, 0)));
  // Pitch about x tips forward down; roll about z tips up to the left.
  EXPECT_THAT(QuatFromEuler({90, 0, 0}) * glm::vec3(0, 0, 1), Near(glm::vec3(0, -1, 0)));
  EXPECT_THAT(QuatFromEuler({0, 0, 90}) * glm::vec3(0, 1, 0), Near(glm::vec3(-1, 0, 0)));
}

TEST(Euler, AppliesZThenXThenYAboutTheParentAxes) {
  const glm::quat q = QuatFromEuler({30, 40, 50});
  // A quaternion product applies its rightmost factor first, so the roll about z comes first and
  // the yaw about y last.
  const glm::quat expected = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 0, 1));
  EXPECT_THAT(q * glm::vec3(0.3f, -0.5f, 0.8f), Near(expected * glm::vec3(0.3f, -0.5f, 0.8f)));
}

// The three turns multiplied out in full, as a turn about every axis is made.
glm::quat ThreeTurns(const glm::vec3& degrees) {
  // Written out as a float so that the factor, and with it each bit of the result, is fixed here.
  const float toRadians = 0.017453292519943295f;
  return glm::angleAxis(degrees.y * toRadians, glm::vec3(0, 1, 0)) *
         glm::angleAxis(degrees.x * toRadians, glm::vec3(1, 0, 0)) *
         glm::angleAxis(degrees.z * toRadians, glm::vec3(0, 0, 1));
}

// Compares representations, not values: 0.0 and -0.0 differ here, although == would call them
// equal.
bool SameBits(const glm::quat& a, const glm::quat& b) {
  return std::bit_cast<std::array<std::uint32_t, 4>>(a) == std::bit_cast<std::array<std::uint32_t, 4>>(b);
}

TEST(Euler, ATurnAboutOneAxisIsTheFullProductToTheBit) {
  // Runs are pinned by the bits of the car's pose, and wheels turn about one axis every step.
  std::vector<float> angles = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f, -1e-30f, 0.5f, -0.5f, 90.0f,
                               -90.0f, 180.0f, -180.0f, 360.0f, -720.0f, 12345.678f, -1e7f};
  // Covers about -400 to 400 degrees in steps of 0.04; the small offset keeps the angles off round
  // values.
  for (int i = 0; i < 20000; ++i) angles.push_back(-400.0f + 0.04f * static_cast<float>(i) + 1e-3f);
  for (const float a : angles) {
    // Single turns about x, y and z, some with a negative zero on another axis because its sign
    // can reach the result's bits, and one turn about two axes.
    for (const glm::vec3 degrees : {glm::vec3(a, 0.0f, 0.0f), glm::vec3(0.0f, a, 0.0f),
                                    glm::vec3(a, -0.0f, 0.0f), glm::vec3(-0.0f, a, 0.0f),
                                    glm::vec3(0.0f, 0.0f, a), glm::vec3(a, a, 0.0f)}) {
      // ASSERT ends the test at the first mismatch, so a broken build doesn't print thousands of
      // failures.
      ASSERT_TRUE(SameBits(QuatFromEuler(degrees), ThreeTurns(degrees)))
          << degrees.x << ", " << degrees.y << ", " << degrees.z;
    }
  }
}

class EulerRoundTrip : public ::testing::TestWithParam<glm::vec3> {};

TEST_P(EulerRoundTrip, GivesBackTheAnglesInZeroTo360) {
  const glm::vec3 angles = GetParam();
  const glm::vec3 back = EulerFromQuat(QuatFromEuler(angles));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f);
    EXPECT_LT(back[i], 360.0f);
  }
  // Compares the rotations by what they do to a vector, since different angles can mean the same
  // turn: (0, 180, 180) is the same as (180, 0, 0).
  EXPECT_THAT(QuatFromEuler(back) * glm::vec3(1, 2, 3),
              Near(QuatFromEuler(angles) * glm::vec3(1, 2, 3)));
}

// Pitches of 90 and 270 point straight down and up, where yaw and roll turn about the same line
// and the angles are no longer unique.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(glm::vec3(0, 90, 0), glm::vec3(10, 20, 30),
                                           glm::vec3(-10, -20, -30), glm::vec3(89, 45, 0),
                                           glm::vec3(90, 30, 0), glm::vec3(270, 0, 10),
                                           glm::vec3(0, 180, 180)));

TEST(Euler, ReadsBackPlainAngles) {
  EXPECT_THAT(EulerFromQuat(QuatFromEuler({10, 20, 30})), Near(glm::vec3(10, 20, 30)));
  // Angles come back in the range from 0 to 360, so -90 reads as 270.
  EXPECT_THAT(EulerFromQuat(QuatFromEuler({0, -90, 0})), Near(glm::vec3(0, 270, 0)));
}

TEST_F(EngineTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
  GameObject* parent = GameObject::Create("p");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* a = GameObject::Create("a");
  a->transform().SetPosition({10, 0, 4});
  a->transform().SetParent(&parent->transform(), true);
  EXPECT_THAT(a->transform().Position(), Near(glm::vec3(10, 0, 4)));
  // The world offset from the parent is (0, 0, 4). Undoing the yaw of 90 gives (-4, 0, 0), and
  // dividing by the scale of 2 gives (-2, 0, 0).
  EXPECT_THAT(a->transform().LocalPosition(), Near(glm::vec3(-2, 0, 0)));
  EXPECT_THAT(a->transform().Forward(), Near(glm::vec3(0, 0, 1)));
  GameObject* b = GameObject::Create("b");
  b->transform().SetPosition({0, 0, 1});
  b->transform().SetParent(&parent->transform(), false);
  EXPECT_THAT(b->transform().LocalPosition(), Near(glm::vec3(0, 0, 1)));
  // With false the local (0, 0, 1) stays and the world position moves: scaled to (0, 0, 2), turned
  // to (2, 0, 0), then added to (10, 0, 0).
  EXPECT_THAT(b->transform().Position(), Near(glm::vec3(12, 0, 0)));
}

TEST_F(EngineTest, TransformsPointsDirectionsAndVectorsBothWays) {
  GameObject* o = GameObject::Create("o");
  Transform& t = o->transform();
  t.SetPosition({1, 2, 3});
  t.SetEulerAngles({0, 90, 0});
  t.SetLocalScale({2, 1, 1});
  // Scale first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then
  // (1, 2, 1).
  EXPECT_THAT(t.TransformPoint({1, 0, 0}), Near(glm::vec3(1, 2, 1)));
  EXPECT_THAT(t.InverseTransformPoint({1, 2, 1}), Near(glm::vec3(1, 0, 0)));
  EXPECT_THAT(t.TransformDirection({0, 0, 1}), Near(glm::vec3(1, 0, 0)));
  EXPECT_THAT(t.InverseTransformDirection({1, 0, 0}), Near(glm::vec3(0, 0, 1)));
  // A vector is scaled and turned but not moved, so the position (1, 2, 3) plays no part in the
  // result.
  EXPECT_THAT(t.TransformVector({1, 0, 0}), Near(glm::vec3(0, 0, -2)));
  EXPECT_THAT(t.InverseTransformVector({0, 0, -2}), Near(glm::vec3(1, 0, 0)));
  EXPECT_THAT(glm::vec3(t.LocalToWorldMatrix() * glm::vec4(1, 0, 0, 1)), Near(glm::vec3(1, 2, 1)));
}

TEST_F(EngineTest, LookAtPointsForwardAtTheTarget) {
  GameObject* cam = GameObject::Create("cam");
  cam->transform().SetPosition({0, 10, -10});
  cam->transform().LookAt({0, 0, 0});
  // The target lies at (0, -10, 10) from the camera, as far down as ahead, hence the pitch of 45
  // below.
  EXPECT_THAT(cam->transform().Forward(), Near(glm::normalize(glm::vec3(0, -1, 1))));
  // A level right axis and an up axis pointing upward show that aiming adds no roll.
  EXPECT_NEAR(cam->transform().Right().y, 0.0f, 1e-5f);
  EXPECT_GT(cam->transform().Up().y, 0.0f);
  EXPECT_THAT(cam->transform().EulerAngles(), Near(glm::vec3(45, 0, 0)));
}

TEST_F(EngineTest, SiblingIndexGetAndSet) {
  GameObject* p = GameObject::Create("p");
  GameObject* a = GameObject::Create("a", &p->transform());
  GameObject* b = GameObject::Create("b", &p->transform());
  GameObject* c = GameObject::Create("c", &p->transform());
  // The order becomes c, a, b, which puts a at index 1.
  c->transform().SetSiblingIndex(0);
  EXPECT_EQ(p->transform().GetChild(0), &c->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
  // Now c, b, a.
  a->transform().SetAsLastSibling();
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  EXPECT_EQ(a->transform().GetSiblingIndex(), 2);
  // An index past the end is clamped to the last place, giving c, a, b.
  b->transform().SetSiblingIndex(99);
  EXPECT_EQ(b->transform().GetSiblingIndex(), 2);
}

TEST_F(EngineTest, WorldChangeStampMovesWithAnyAncestor) {
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c", &p->transform());
  // The child itself is not touched below, so a changed stamp can come only from its parent.
  const auto before = c->transform().WorldChangeStamp();
  p->transform().SetPosition({1, 0, 0});
  const auto afterParent = c->transform().WorldChangeStamp();
  EXPECT_NE(afterParent, before);
  // Reading the stamp doesn't change it, so a caller can keep the value and compare it later.
  EXPECT_EQ(c->transform().WorldChangeStamp(), afterParent);
}

}  // namespace
}  // namespace voltrix::test
