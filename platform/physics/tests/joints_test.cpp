// Joints: a box hanging from the world or from another body.
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

// One way of hanging a box: how the joint is changed from the test's fully locked position, and
// where its anchor should come to rest. The test body is the same for each case.
struct HangCase {
  const char* what;
  // Runs after the three linear axes are locked, so a case only states what it changes.
  std::function<void(ConfigurableJoint&)> setUp;
  float drop;  // how far below the anchor's start the anchor ends, metres
  float tolerance;
  bool swings;        // free to turn: the anchor holds, the box may rotate
  float tilt = 0.3f;  // radians about z at the start: hung off-centre
};

void PrintTo(const HangCase& c, std::ostream* out) { *out << c.what; }

class Hanging : public PhysicsTest, public ::testing::WithParamInterface<HangCase> {};

TEST_P(Hanging, AConfigurableJointHoldsAHangingBoxAtItsAnchor) {
  const HangCase& c = GetParam();
  GameObject* box = Box("Box", {0, 5, 0}, {1, 1, 1}, 2.0f);
  // Turning the box before adding the joint puts the anchor where the test wants it: with a tilt
  // of 0.3 it starts near (-0.15, 5.48, 0), beside the box's centre, so the weight pulls it round.
  box->transform().SetRotation(glm::angleAxis(c.tilt, glm::vec3(0, 0, 1)));
  auto* joint = box->AddComponent<ConfigurableJoint>();
  joint->anchor = {0, 0.5f, 0};  // the top face
  joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
  c.setUp(*joint);
  // Read before the first step, as the reference for both the drop and the fixed world end.
  const glm::vec3 start = joint->WorldAnchor();
  Step(300);
  const glm::vec3 anchor = joint->WorldAnchor();
  EXPECT_NEAR(anchor.x, start.x, 0.01f) << c.what;
  EXPECT_NEAR(anchor.z, start.z, 0.01f) << c.what;
  EXPECT_NEAR(start.y - anchor.y, c.drop, c.tolerance) << c.what;
  // Exact equality is meant: stepping must not move the world end at all.
  EXPECT_EQ(joint->connectedAnchor, start) << "the world end was placed where the anchor stood";
  if (c.swings) {
    EXPECT_GT(box->transform().Up().y, 0.95f) << "swung down under its anchor";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Hanging,
                         ::testing::Values(HangCase{"locked, turning freely",
                                                    [](ConfigurableJoint&) {}, 0, 0.01f, true},
                                           HangCase{"y limited",
                                                    [](ConfigurableJoint& j) {
                                                      j.yMotion = JointMotion::Limited;
                                                      // The weight pulls the anchor to the end of its
                                                      // travel, so the expected drop is the limit itself.
                                                      j.linearLimit = 0.3f;
                                                    },
                                                    0.3f, 0.02f, true},
                                           HangCase{"y on a spring",
                                                    [](ConfigurableJoint& j) {
                                                      j.yMotion = JointMotion::Free;
                                                      // The spring settles where it carries the weight: 2
                                                      // kg * 9.81 / 200 = 0.098 m. Zero tilt hangs the box
                                                      // straight below its anchor from the start.
                                                      j.yDrive = {200, 40, 0};
                                                    },
                                                    2 * 9.81f / 200, 0.003f, true, 0},
                                           HangCase{"everything locked",
                                                    [](ConfigurableJoint& j) {
                                                      // With turning locked as well, the box keeps its
                                                      // tilt, so the upright check is skipped.
                                                      j.angularXMotion = j.angularYMotion =
                                                          j.angularZMotion = JointMotion::Locked;
                                                    },
                                                    0, 0.01f, false}));

TEST_F(PhysicsTest, ASpringDrivesTheAnchorToItsTargetPosition) {
  GameObject* box = Box("Box", {0, 5, 0}, {1, 1, 1}, 1.0f);
  // With gravity on, 1 kg would stretch this spring by about 0.049 m, more than the 0.01 m allowed
  // below.
  box->GetComponent<RigidBody>()->useGravity = false;
  auto* joint = box->AddComponent<ConfigurableJoint>();
  joint->xMotion = joint->zMotion = JointMotion::Locked;
  joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = JointMotion::Locked;
  joint->yDrive = {200, 30, 0};
  // An offset from where the joint started, not a world position: y goes from 5 to 4.5.
  joint->targetPosition = {0, -0.5f, 0};
  Step(300);
  EXPECT_NEAR(box->transform().Position().y, 4.5f, 0.01f);
}

TEST_F(PhysicsTest, AFixedJointHoldsTwoBodiesTogether) {
  GameObject* top = Box("Top", {0, 5, 0}, {1, 1, 1}, 1.0f);
  auto* topBody = top->GetComponent<RigidBody>();
  topBody->isKinematic = true;
  // Centres 1.2 m apart leave a 0.2 m gap between the boxes, so only the joint can carry the lower
  // one.
  GameObject* bottom = Box("Bottom", {0, 3.8f, 0}, {1, 1, 1}, 3.0f);
  auto* joint = bottom->AddComponent<FixedJoint>();
  joint->connectedBody = topBody;
  Step(10);
  for (int i = 1; i <= 100; ++i) {
    // One 0.02 m move for each 0.02 s step; the top ends at x = 2 and the lower box must keep up.
    topBody->MovePosition({float(i) * 0.02f, 5, 0});  // 1 m/s sideways
    Step();
  }
  const glm::vec3 gap = bottom->transform().Position() - top->transform().Position();
  EXPECT_NEAR(gap.x, 0.0f, 0.02f);
  EXPECT_NEAR(gap.y, -1.2f, 0.02f);
  EXPECT_NEAR(bottom->transform().Up().y, 1.0f, 1e-3f);
  // Let go: the joint leaves with its component.
  joint->SetEnabled(false);
  // One second of free fall is about 4.9 m, well past the 1.8 m needed to get below y = 2.
  Step(50);
  EXPECT_LT(bottom->transform().Position().y, 2.0f);
}

TEST_F(PhysicsTest, JointedBodiesDoNotCollideUnlessAsked) {
  // Builds a kinematic top and a bottom that overlaps it by half a metre and can move only along
  // y. The returned log sits on the bottom.
  auto pair = [&](float x, bool enableCollision) {
    GameObject* top = Box("Top", {x, 5, 0}, {1, 1, 1}, 1.0f);
    top->GetComponent<RigidBody>()->isKinematic = true;
    GameObject* bottom = Box("Bottom", {x, 4.5f, 0}, {1, 1, 1}, 1.0f);  // overlapping the top
    auto* joint = bottom->AddComponent<ConfigurableJoint>();
    joint->connectedBody = top->GetComponent<RigidBody>();
    joint->enableCollision = enableCollision;
    joint->xMotion = joint->zMotion = JointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = JointMotion::Locked;
    return bottom->AddComponent<ContactLog>();
  };
  // The pairs stand 10 m apart, so neither can touch the other's boxes.
  ContactLog* apart = pair(-5, false);
  ContactLog* touching = pair(5, true);
  Step(30);
  EXPECT_EQ(apart->Count("CollisionEnter"), 0);
  EXPECT_EQ(touching->Count("CollisionEnter"), 1);
  // In 0.6 s a free fall covers about 1.8 m, from 4.5 to roughly 2.7. Falling through the overlap
  // shows the top did not hold it.
  EXPECT_LT(apart->transform().Position().y, 3.0f) << "fell along its free axis";
}

}  // namespace
}  // namespace voltrix::test
