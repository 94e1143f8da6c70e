// Poles that stretch, objects hung on joints, and the raised spin limit.
#include "mechanics/joint_to_parent.h"
#include "mechanics/max_angular_velocity.h"
#include "mechanics/pole_length.h"
#include "platform/physics/joint.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

// Checks each mechanism by building a small scene, running a few frames and comparing transforms
// and bodies. Frames runs the components' own logic, while the tests that need forces or a spin
// limit step the world with Physics::Simulate. Settings are written after AddComponent, so they
// have to be in place before the first frame, or before an inactive object is woken.
class Mechanisms : public CarWorld {
 protected:
  /// Frames of 0.02 s (nothing is stepped: automatic simulation is off).
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(kStep);
  }

  PoleLength* Pole(glm::vec3 position, const char* target = "") {
    GameObject* pole = GameObject::Create("Pole");
    pole->transform().SetPosition(position);
    pole->transform().SetLocalScale({1, 1, 2.5f});
    PoleLength* length = pole->AddComponent<PoleLength>();
    length->lookAtTarget = target;
    return length;
  }

  // The box is 1 thick, so the face towards the pole lies at z - 0.5: a centre at 12.5 puts it 12
  // units from a pole at the origin.
  GameObject* Wall(float z, int layer) {
    GameObject* wall = GameObject::Create("Wall");
    wall->SetLayer(layer);
    wall->transform().SetPosition({0, 0, z});
    wall->AddComponent<BoxCollider>()->size = {20, 20, 1};
    return wall;
  }
};

TEST_F(Mechanisms, PoleTurnsToItsNamedTargetAndReachesIt) {
  GameObject* anchor = GameObject::Create("Anchor");
  anchor->transform().SetPosition({4, 1, 3});
  // From (1, 1, -1) to (4, 1, 3) is (3, 0, 4): length 5 and direction (0.6, 0, 0.8), the values
  // expected below.
  PoleLength* pole = Pole({1, 1, -1}, "Anchor");
  Frames(3);  // 0.06 s: not yet
  EXPECT_EQ(pole->transform().LocalScale(), glm::vec3(1, 1, 2.5f));
  // Seven frames make 0.14 s in all, so the stretch has to come after 0.06 s and no later than
  // this.
  Frames(4);
  EXPECT_NEAR(pole->transform().LocalScale().z, 5.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(pole->transform().Forward(), glm::vec3(0.6f, 0, 0.8f)), 0.0f, 1e-5f);
  // Once only: a target moved later is not followed.
  anchor->transform().SetPosition({1, 1, 20});
  Frames(20);
  EXPECT_NEAR(pole->transform().LocalScale().z, 5.0f, 1e-5f);
}

TEST_F(Mechanisms, PoleWithAMissingOrInactiveTargetKeepsItsLength) {
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->transform().SetPosition({0, 0, 8});
  hidden->SetActive(false);
  PoleLength* missing = Pole({0, 0, 0}, "Nowhere");
  PoleLength* inactive = Pole({0, 0, 0}, "Hidden");
  Frames(10);
  EXPECT_EQ(missing->transform().LocalScale(), glm::vec3(1, 1, 2.5f));
  EXPECT_EQ(inactive->transform().LocalScale(), glm::vec3(1, 1, 2.5f));
}

struct ReachCase {
  const char* what;
  float wallZ;      // centre of a wall 1 unit thick
  int wallLayer;
  // Bit n stands for layer n, so 1 << 5 lets through layer 5 alone and ~(1 << 5) everything but
  // it.
  int mask;
  float expected;   // length after the stretch
};

class PoleReach : public Mechanisms, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(PoleReach, ReachesTheFirstSurfaceAheadWithinTwoHundredUnits) {
  const ReachCase c = GetParam();
  Wall(c.wallZ, c.wallLayer);
  PoleLength* pole = Pole({0, 0, 0});
  pole->mask = c.mask;
  Frames(7);
  EXPECT_NEAR(pole->transform().LocalScale().z, c.expected, 1e-4f) << c.what;
  EXPECT_EQ(pole->transform().LocalScale().x, 1.0f);
  EXPECT_EQ(pole->transform().LocalScale().y, 1.0f);
}

// The near faces at 199.0 and 200.5 lie on either side of the 200-unit reach. The two layer 5 rows
// use the same wall and differ only in the mask.
INSTANTIATE_TEST_SUITE_P(
    Walls, PoleReach,
    ::testing::Values(ReachCase{"near wall", 12.5f, 0, kAllLayers, 12.0f},
                      ReachCase{"just in reach", 199.5f, 0, kAllLayers, 199.0f},
                      ReachCase{"beyond reach", 201.0f, 0, kAllLayers, 2.5f},
                      ReachCase{"masked out", 12.5f, 5, ~(1 << 5), 2.5f},
                      ReachCase{"on the mask", 12.5f, 5, 1 << 5, 12.0f}));

// A holder with a body, a mount turned and moved under it, and the weight built under the mount.
class HungObject : public Mechanisms {
 protected:
  HungObject() {
    holder = GameObject::Create("Holder");
    holder->transform().SetPosition({0, 10, 0});
    holderBody = holder->AddComponent<RigidBody>();
    holderBody->isKinematic = true;
    holder->AddComponent<BoxCollider>();
    mount = GameObject::Create("Mount", &holder->transform());
    mount->transform().SetLocalPosition({1, -1, 0});
    // The turn and the offset make keeping the world pose a real condition: the weight stands at
    // (1.5, 7, 0), but its unchanged local position under the holder would put it at (0, 8, 0.5).
    mount->transform().SetLocalEulerAngles({0, 90, 0});
    weight = GameObject::Create("Weight", &mount->transform());
    // Kept inactive while it is built, so that JointToParent does not wake before its joint, body
    // and connection point are set below.
    weight->SetActive(false);
    weight->transform().SetLocalPosition({0, -2, 0.5f});
    weight->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    weightBody = weight->AddComponent<RigidBody>();
    weightBody->isKinematic = true;
    joint = weight->AddComponent<ConfigurableJoint>();
    joint->xMotion = joint->yMotion = joint->zMotion = JointMotion::Locked;
    hang = weight->AddComponent<JointToParent>();
    hang->joint = joint;
    hang->thisRigid = weightBody;
    hang->connectionPoint = {0, 2, 0};
  }

  GameObject* holder = nullptr;
  RigidBody* holderBody = nullptr;
  GameObject* mount = nullptr;
  GameObject* weight = nullptr;
  RigidBody* weightBody = nullptr;
  ConfigurableJoint* joint = nullptr;
  JointToParent* hang = nullptr;
};

TEST_F(HungObject, MovesUpBesideItsHolderKeepsItsPoseAndHangsFromTheBodyAbove) {
  const glm::vec3 position = weight->transform().Position();
  const glm::quat rotation = weight->transform().Rotation();
  weight->SetActive(true);
  Frames(1);
  EXPECT_EQ(weight->transform().Parent(), &holder->transform());
  EXPECT_NEAR(glm::distance(weight->transform().Position(), position), 0.0f, 1e-5f);
  // q and -q are the same rotation, so the sign of the dot product is ignored; 1 means equal.
  EXPECT_NEAR(glm::abs(glm::dot(weight->transform().Rotation(), rotation)), 1.0f, 1e-5f);
  EXPECT_EQ(joint->connectedBody.Get(), holderBody);
  EXPECT_EQ(joint->anchor, glm::vec3(0, 2, 0));
  EXPECT_FALSE(weightBody->isKinematic);
  // Dynamic now, and held: a second of gravity leaves it where the joint holds it (a free
  // body would have fallen about 4.9 units).
  for (int step = 0; step < 50; ++step) Physics::Simulate(*world, kStep);
  // The anchor is 2 units straight above the weight's centre, so gravity has no lever to swing it
  // and the position itself can be compared.
  EXPECT_LT(glm::distance(weight->transform().Position(), position), 0.05f);
}

TEST_F(HungObject, WithoutAGrandparentNothingChanges) {
  mount->transform().SetParent(nullptr, true);  // the mount is a root: the weight has no grandparent
  weight->SetActive(true);
  Frames(1);
  EXPECT_EQ(weight->transform().Parent(), &mount->transform());
  EXPECT_FALSE(joint->connectedBody);
  // Not the configured (0, 2, 0): without a body above, the joint must not be left half set up.
  EXPECT_EQ(joint->anchor, glm::vec3(0.0f));
  EXPECT_TRUE(weightBody->isKinematic);
}

// With `set` false the component keeps its defaults, and the zeros in limit and iterations are not
// used.
struct SpinCase {
  bool set;
  int limit;
  int iterations;
  float expectedLimit;
  int expectedIterations;
};

class SpinLimit : public Mechanisms, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinLimit, TheCopyOfATemplateGetsItsLimitAndIterationsWhenItWakes) {
  const SpinCase c = GetParam();
  GameObject* spinner = GameObject::Create("Spinner");
  spinner->SetActive(false);
  spinner->AddComponent<SphereCollider>();
  RigidBody* body = spinner->AddComponent<RigidBody>();
  body->useGravity = false;
  body->angularDrag = 0.0f;
  MaxAngularVelocity* limit = spinner->AddComponent<MaxAngularVelocity>();
  // This is the template's body. The copy must refer to its own body instead, or waking it would
  // change the template's iterations and leave the copy's as they were.
  limit->rigid = body;
  if (c.set) {
    limit->maxAngularVelocity = c.limit;
    limit->iterationCount = c.iterations;
  }
  GameObject* copy = Instantiate(*spinner);
  copy->SetActive(true);
  RigidBody* copied = copy->GetComponent<RigidBody>();
  EXPECT_EQ(copied->maxAngularVelocity, c.expectedLimit);
  EXPECT_EQ(copied->solverIterations, c.expectedIterations);
  EXPECT_EQ(body->solverIterations, 6);  // the template's own body is left alone
  // The spin is clamped to the limit at every step.
  copied->SetAngularVelocity({0, 60, 0});
  // The spin of 60 is above both limits, 7 and 40, so the clamp has to act in either case.
  Physics::Simulate(*world, kStep);
  EXPECT_NEAR(glm::length(copied->AngularVelocity()), c.expectedLimit, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Values, SpinLimit,
                         ::testing::Values(SpinCase{false, 0, 0, 7.0f, 12},
                                           SpinCase{true, 40, 20, 40.0f, 20}));

}  // namespace
}  // namespace voltrix::test
