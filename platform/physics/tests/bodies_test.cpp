// Rigid bodies: compounds, centre of mass, kinematic motion, continuous collision, transforms and
// bodies in step, and bodies coming and going at run time.
#include "platform/core/maths.h"
#include "platform/physics/tests/fixture.h"

namespace voltrix::test {
namespace {

using BodyTest = PhysicsTest;

// The trailer sits below the car, so its crate has two bodies above it. Disabling the nearer one
// must hand the crate to the car at once, without a step in between.
TEST_F(BodyTest, CollidersJoinTheNearestEnabledBodyAboveThem) {
  GameObject* car = GameObject::Create("Car");
  auto* carBody = car->AddComponent<RigidBody>();
  GameObject* hull = Box("Hull", {0, 0, 0}, {2, 1, 4}, 0, &car->transform());
  GameObject* trailer = GameObject::Create("Trailer", &car->transform());
  auto* trailerBody = trailer->AddComponent<RigidBody>();
  GameObject* crate = Box("Crate", {0, 0, -4}, {1, 1, 1}, 0, &trailer->transform());
  EXPECT_EQ(hull->GetComponent<Collider>()->AttachedRigidbody(), carBody);
  EXPECT_EQ(crate->GetComponent<Collider>()->AttachedRigidbody(), trailerBody);
  trailerBody->SetEnabled(false);
  EXPECT_EQ(crate->GetComponent<Collider>()->AttachedRigidbody(), carBody);
  // Enabled again, the trailer takes its crate back: ray hits name the trailer's body.
  trailerBody->SetEnabled(true);
  // At z = -4 the ray can only meet the crate, which spans z = -4.5..-3.5. The hull ends at z =
  // -2, so the ray at z = 0 below meets the hull alone and must name the car's body.
  const auto hit = world->Raycast({0, 10, -4}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody.Get(), trailerBody);
  EXPECT_EQ(world->Raycast({0, 10, 0}, {0, -1, 0}, 20)->rigidbody.Get(), carBody);
}

TEST_F(BodyTest, TheAutomaticCentreOfMassWeighsCollidersByVolume) {
  GameObject* body = GameObject::Create("Body");
  body->transform().SetPosition({5, 0, 0});
  auto* rb = body->AddComponent<RigidBody>();
  rb->useGravity = false;
  Box("Small", {4, 0, 0}, {1, 1, 1}, 0, &body->transform());  // volume 1 at x = -1
  Box("Large", {7, 0, 0}, {2, 1, 1}, 0, &body->transform());  // volume 2 at x = +2
  // Weighted by volume: (1 × -1 + 2 × 2) / 3 = 1 in the body's own axes. The body stands at x = 5,
  // which gives 6 in world space.
  EXPECT_NEAR(rb->CenterOfMass().x, 1.0f, 1e-5f);
  EXPECT_NEAR(rb->WorldCenterOfMass().x, 6.0f, 1e-5f);
  rb->SetCenterOfMass({0, -1, 0});
  EXPECT_EQ(rb->CenterOfMass(), glm::vec3(0, -1, 0));
  EXPECT_NEAR(rb->WorldCenterOfMass().y, -1.0f, 1e-5f);
  rb->ResetCenterOfMass();
  EXPECT_NEAR(rb->CenterOfMass().x, 1.0f, 1e-5f);
  // A convex mesh counts by its hull's centroid, not its origin.
  GameObject* wedge = GameObject::Create("Wedge");
  auto mesh = BoxMesh({2, 2, 2});
  // Shifting the corners moves the hull's centroid to x = 1 while the mesh origin stays at 0, so
  // the two answers can be told apart.
  for (glm::vec3& p : mesh->positions) p.x += 1;  // spans x = 0..2
  wedge->AddComponent<MeshCollider>()->sharedMesh = mesh;
  auto* wedgeBody = wedge->AddComponent<RigidBody>();
  EXPECT_NEAR(wedgeBody->CenterOfMass().x, 1.0f, 1e-4f);
}

TEST_F(BodyTest, ACentreOfMassBeyondTheFootTipsTheBodyOver) {
  Floor();
  GameObject* upright = Box("Upright", {-3, 0.5f, 0}, {1, 1, 1}, 1.0f);
  GameObject* tipping = Box("Tipping", {3, 0.5f, 0}, {1, 1, 1}, 1.0f);
  // The box reaches only 0.5 from its middle, so a centre of mass at 0.9 hangs 0.4 beyond the +x
  // edge and gravity turns the box over that edge. The upright box is the control, with its centre
  // of mass left automatic.
  tipping->GetComponent<RigidBody>()->SetCenterOfMass({0.9f, 0, 0});
  Step(150);
  EXPECT_NEAR(upright->transform().Up().y, 1.0f, 1e-3f);
  EXPECT_LT(tipping->transform().Up().y, 0.2f) << "fell over";
  EXPECT_GT(tipping->transform().Up().x, 0.5f) << "over its +x edge";
}

// Travel is in metres along x, measured on the box while the platform goes 2 m in 100 steps.
struct CarryCase {
  const char* what;
  bool byMovePosition;
  float expectedBoxTravel;
  float tolerance;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const CarryCase& c, std::ostream* out) { *out << c.what; }

class KinematicCarry : public PhysicsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(KinematicCarry, APlatformMovedByPositionCarriesARestingBox) {
  const CarryCase& c = GetParam();
  GameObject* platform = Box("Platform", {0, 0, 0}, {6, 0.5f, 6}, 1.0f);
  auto* platformBody = platform->GetComponent<RigidBody>();
  platformBody->isKinematic = true;
  // The platform's top is at 0.25 and the box's half height is 0.5, so the box starts in contact
  // at 0.75 with no drop to disturb it.
  GameObject* box = Box("Box", {0, 0.75f, 0}, {1, 1, 1}, 1.0f);
  Step(20);  // settle
  const float startX = box->transform().Position().x;
  for (int i = 1; i <= 100; ++i) {
    // Each target is worked out from the start, not added to the last one, so rounding does not
    // build up: the hundredth is 100 × 0.02 = 2 m.
    const glm::vec3 to(float(i) * kStep * 1.0f, 0, 0);  // 1 m/s along x
    if (c.byMovePosition) {
      platformBody->MovePosition(to);
    } else {
      platform->transform().SetPosition(to);
    }
    Step();
    // Moving 0.02 m in a 0.02 s step must read as 1 m/s although nothing set a velocity. The check
    // starts with the second move.
    if (c.byMovePosition && i > 1) {
      EXPECT_NEAR(platformBody->Velocity().x, 1.0f, 1e-3f);
    }
  }
  EXPECT_NEAR(platform->transform().Position().x, 2.0f, 1e-4f);
  // Measured from where the box settled, so drift during settling does not count. The tolerance
  // leaves room for slip while friction brings the box up to speed.
  EXPECT_NEAR(box->transform().Position().x - startX, c.expectedBoxTravel, c.tolerance) << c.what;
  EXPECT_NEAR(box->transform().Position().y, 0.75f, 0.02f) << c.what;
}

// Friction can pass on only a velocity the platform has. MovePosition gives it one, while writing
// the transform is a fresh teleport each step, so the platform slides away under a box that stays
// near its start.
INSTANTIATE_TEST_SUITE_P(Cases, KinematicCarry,
                         ::testing::Values(CarryCase{"move by position", true, 2.0f, 0.15f},
                                           CarryCase{"teleport by transform", false, 0.0f, 0.3f}));

// With `compound` set, the pellet's shape is two child spheres instead of one sphere on the body's
// own object.
struct CcdCase {
  const char* what;
  CollisionDetectionMode mode;
  bool compound;
  bool stopped;
};

void PrintTo(const CcdCase& c, std::ostream* out) { *out << c.what; }

class Continuous : public PhysicsTest, public ::testing::WithParamInterface<CcdCase> {};

TEST_P(Continuous, CollisionDetectionDecidesWhetherAFastSmallBodyCrossesAThinWall) {
  const CcdCase& c = GetParam();
  // The wall fills only x = 4.975..5.025. At 3 m per step the pellet stands at x = 3 and then at
  // 6, so with its 0.05 radius it touches the wall at neither pose, and contacts found only at
  // step ends miss it.
  Box("Wall", {5, 0, 0}, {0.05f, 4, 4});
  GameObject* pellet = GameObject::Create("Pellet");
  auto* body = pellet->AddComponent<RigidBody>();
  body->useGravity = false;
  body->collisionDetectionMode = c.mode;
  if (c.compound) {
    // The two spheres meet at the body's origin, which is therefore the middle of the compound's
    // bounds, where the swept sphere is centred.
    for (float y : {-0.05f, 0.05f}) {
      GameObject* part = GameObject::Create("Part", &pellet->transform());
      part->transform().SetLocalPosition({0, y, 0});
      part->AddComponent<SphereCollider>()->radius = 0.05f;
    }
  } else {
    pellet->AddComponent<SphereCollider>()->radius = 0.05f;
  }
  body->SetVelocity({150, 0, 0});  // 3 m per step
  // Ten steps of free flight cover 30 m, so a pellet beyond x = 10 has clearly crossed, and one
  // short of 5 has been held on the near side.
  Step(10);
  if (c.stopped) {
    EXPECT_LT(pellet->transform().Position().x, 5.0f) << c.what;
  } else {
    EXPECT_GT(pellet->transform().Position().x, 10.0f) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Continuous,
    ::testing::Values(
        CcdCase{"discrete", CollisionDetectionMode::Discrete, false, false},
        CcdCase{"continuous", CollisionDetectionMode::Continuous, false, true},
        CcdCase{"continuous dynamic", CollisionDetectionMode::ContinuousDynamic, false, true},
        CcdCase{"compound, continuous", CollisionDetectionMode::ContinuousDynamic, true, true}));

TEST_F(BodyTest, ABodyParentedToAMovingPlatformMovesOnlyAsItsOwnStepSays) {
  // A lift carrying a car: the car becomes a child of the platform, which moves by position.
  GameObject* platform = Box("Platform", {0, 0, 0}, {6, 0.5f, 6}, 1.0f);
  auto* lift = platform->GetComponent<RigidBody>();
  lift->isKinematic = true;
  GameObject* car = Box("Car", {0, 0.75f, 0}, {1, 1, 1}, 1.0f);
  Step(20);
  car->transform().SetParent(&platform->transform(), true);
  const float startX = car->transform().Position().x;
  auto* carBody = car->GetComponent<RigidBody>();
  // Holds the largest gap between transform and body over the whole ride, so a mismatch in a
  // single step still shows after the loop.
  float worst = 0;
  for (int i = 1; i <= 100; ++i) {
    lift->MovePosition({float(i) * kStep, 0, 0});
    Step();
    // The platform's transform is written first, so moving it cannot shift the car's afterwards.
    worst = std::max(worst, glm::distance(car->transform().Position(), carBody->Position()));
  }
  EXPECT_LT(worst, 1e-4f);
  // Carried by friction, as without the parent; the parent's motion is not added on top.
  EXPECT_NEAR(car->transform().Position().x - startX, 2.0f, 0.15f);
  EXPECT_NEAR(car->transform().Position().y, 0.75f, 0.02f);
  car->transform().SetParent(nullptr, true);
  // The car may still move at about 1 m/s, or 0.02 m in the next step. The 0.05 limit allows that
  // but catches a jump by the platform's 2 m offset.
  const glm::vec3 released = car->transform().Position();
  Step();
  EXPECT_LT(glm::distance(car->transform().Position(), released), 0.05f) << "no jump on release";
}

TEST_F(BodyTest, MovingATransformTeleportsItsBodyAndKeepsItsVelocity) {
  GameObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, 1.0f);
  auto* body = ball->GetComponent<RigidBody>();
  body->useGravity = false;
  body->SetVelocity({1, 0, 0});
  Step(10);
  // 1 m/s over 10 steps of 0.02 s.
  EXPECT_NEAR(ball->transform().Position().x, 0.2f, 1e-5f);
  ball->transform().SetPosition({0, 50, 0});
  Step();
  // The teleport put x back to 0, so the 0.02 m gained in this one step shows that the velocity
  // survived it.
  EXPECT_NEAR(ball->transform().Position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(ball->transform().Position().y, 50.0f, 1e-5f);
  EXPECT_NEAR(body->Velocity().x, 1.0f, 1e-5f);
  // A parent's move reaches the body too.
  GameObject* holder = GameObject::Create("Holder");
  ball->transform().SetParent(&holder->transform());
  // The holder was at the origin when the ball joined it, so lowering it by 50 takes the ball from
  // y = 50 to 0 without touching the ball's own transform.
  holder->transform().SetPosition({0, -50, 0});
  Step();
  EXPECT_NEAR(ball->transform().Position().y, 0.0f, 1e-4f);
}

TEST_F(BodyTest, AddingABodyAtRunTimeMakesItsCollidersMove) {
  Floor();
  GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  GameObject* lid = Box("Lid", {0, 3.6f, 0}, {1, 0.2f, 1}, 0, &crate->transform());
  Step(20);
  // Compared exactly: with no body on the crate, nothing may write its transform.
  EXPECT_EQ(crate->transform().Position().y, 3.0f);
  auto* body = crate->AddComponent<RigidBody>();
  body->mass = 5;
  Step(100);
  EXPECT_NEAR(crate->transform().Position().y, 0.5f, 0.02f);
  // The lid was placed 0.6 above the crate's middle and must keep that offset: 0.5 + 0.6 = 1.1.
  EXPECT_NEAR(lid->transform().Position().y, 1.1f, 0.02f) << "the child collider came along";
  // And removing it leaves static scenery where the body stopped.
  Destroy(body);
  // Destruction otherwise waits for the end of a frame, and this test runs only physics steps.
  engine.FinishDestruction();
  crate->transform().SetPosition({0, 4, 0});
  Step(20);
  EXPECT_EQ(crate->transform().Position().y, 4.0f);
  const auto hit = world->Raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  // The lid's top is at 4.7 and the crate's at 4.5, so a ray from above reaches the lid first. It
  // moved with the crate and names no body now.
  EXPECT_EQ(hit->collider->gameObject().name, "Lid");
  EXPECT_FALSE(hit->rigidbody);
}

TEST_F(BodyTest, DeactivatingAndReparentingMoveThingsInAndOutOfTheWorld) {
  Floor();
  GameObject* ball = Sphere("Ball", {0, 5, 0}, 0.5f, 1.0f);
  ball->SetActive(false);
  Step(50);
  EXPECT_EQ(ball->transform().Position().y, 5.0f);
  // The ray passes through the place where the inactive ball hangs and must reach the floor, so
  // the ball's collider has left the world along with its body.
  EXPECT_EQ(world->Raycast({0, 10, 0}, {0, -1, 0}, 20)->collider->gameObject().name, "Floor");
  ball->SetActive(true);
  Step(100);
  EXPECT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
  // A static post re-parented under a floating carrier rides with it.
  GameObject* carrier = Sphere("Carrier", {0, 5, 0}, 0.5f, 1.0f);
  carrier->GetComponent<RigidBody>()->useGravity = false;
  GameObject* post = Box("Post", {3, 5, 0}, {0.2f, 1, 0.2f});
  post->transform().SetParent(&carrier->transform());
  ASSERT_EQ(post->GetComponent<Collider>()->AttachedRigidbody(),
            carrier->GetComponent<RigidBody>());
  carrier->GetComponent<RigidBody>()->SetVelocity({0, 0, 2});
  // 25 steps of 0.02 s at 2 m/s carry the pair 1 m.
  Step(25);
  EXPECT_NEAR(post->transform().Position().z, 1.0f, 0.05f);
  post->transform().SetParent(nullptr);
  const glm::vec3 left = post->transform().Position();
  Step(25);
  // The carrier is still moving, so exact equality shows that the post no longer follows it.
  EXPECT_EQ(post->transform().Position(), left) << "back to scenery";
}

TEST_F(BodyTest, InstantiatedCopiesGetBulletObjectsOfTheirOwn) {
  Floor();
  GameObject* original = Box("Crate", {0, 3, 0}, {1, 1, 1}, 2.0f);
  Box("Handle", {0, 3.6f, 0}, {0.2f, 0.2f, 0.2f}, 0, &original->transform());
  original->GetComponent<RigidBody>()->drag = 0.5f;
  GameObject* copy = Instantiate(*original, glm::vec3(4, 6, 0), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(copy->GetComponent<RigidBody>()->mass, 2.0f);
  EXPECT_EQ(copy->GetComponent<RigidBody>()->drag, 0.5f);
  // The original goes before the first step, so a copy that still leaned on its Bullet objects
  // could not fall and land properly below.
  Destroy(original);
  engine.FinishDestruction();
  Step(150);
  EXPECT_NEAR(copy->transform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(copy->transform().Position().x, 4.0f, 0.02f);
  // The copied handle must belong to the copy's body, not to the body its source was attached to.
  EXPECT_EQ(
      copy->transform().Find("Handle")->gameObject().GetComponent<Collider>()->AttachedRigidbody(),
      copy->GetComponent<RigidBody>());
}

TEST_F(BodyTest, SettingsApplyBeforeTheBodysOwnOperations) {
  GameObject* box = Box("Box", {0, 0, 0}, {1, 1, 1}, 2.0f);
  auto* body = box->GetComponent<RigidBody>();
  body->isKinematic = true;
  body->useGravity = false;
  Step(5);
  body->AddForce({100, 0, 0});
  Step();
  EXPECT_EQ(body->Velocity().x, 0.0f) << "kinematic bodies feel no force";
  body->isKinematic = false;
  body->AddForce({100, 0, 0});  // the release applies first
  Step();
  // Exactly one push counts: 100 N / 2 kg × 0.02 s = 1 m/s. Had the force given while kinematic
  // been stored, this would read 2.
  EXPECT_NEAR(body->Velocity().x, 100.0f / 2.0f * kStep, 1e-5f);
  body->mass = 4;
  body->AddForce({100, 0, 0}, ForceMode::Impulse);
  // Read without a step, since an impulse acts at once: 100 / 4 kg = 25 on top of the 1 m/s
  // already there. Dividing by 4 also shows the new mass was applied first.
  EXPECT_NEAR(body->Velocity().x, 1.0f + 25.0f, 1e-4f);
}

TEST_F(BodyTest, ForcesAtPointsTurnTheBodyAndPointVelocitiesFollowTheSpin) {
  GameObject* box = Box("Box", {0, 0, 0}, {2, 2, 2}, 6.0f);
  auto* body = box->GetComponent<RigidBody>();
  body->useGravity = false;
  body->angularDrag = 0;
  // Two opposite forces at opposite ends: no net force, a torque about +y... of -x pushes at +z.
  body->AddForceAtPosition({6, 0, 0}, {0, 0, 1});
  body->AddForceAtPosition({-6, 0, 0}, {0, 0, -1});
  Step();
  EXPECT_NEAR(glm::length(body->Velocity()), 0.0f, 1e-6f);
  // Torque (0,0,1) x (6,0,0) * 2 = (0, 12, 0); box inertia m (a² + a²) / 12 = 4.
  EXPECT_NEAR(body->AngularVelocity().y, 12.0f / 4.0f * kStep, 1e-4f);
  const glm::vec3 w = body->AngularVelocity();
  // The body has no linear velocity, so only the spin moves this point: (0, w, 0) x (1, 0, 0) =
  // (0, 0, -w), with w about 0.06.
  const glm::vec3 point = box->transform().Position() + glm::vec3(1, 0, 0);
  const glm::vec3 v = body->GetPointVelocity(point);
  EXPECT_NEAR(v.z, -w.y, 1e-5f) << "w x r for r = +x";
}

TEST_F(BodyTest, SeveralForcesAtAPointActAsThatManyCallsToTheBit) {
  const std::vector<glm::vec3> forces = {{310.5f, -20.25f, 7.0f}, {-0.3f, 1e-3f, 90.0f}, {3.0f, 3.0f, -41.0f}};
  const glm::vec3 point(0.37f, 2.19f, 1.13f);
  // The same box each time, alone in the world: turned and pushed off-centre, so every
  // component of the torques counts.
  const auto push = [&](ForceMode mode, bool together) {
    GameObject* box = Box("Box", {0, 3, 0}, {1.2f, 0.6f, 2.4f}, 3.0f);
    box->transform().SetRotation(glm::quat(0.9f, 0.1f, 0.3f, 0.2f));
    auto* body = box->GetComponent<RigidBody>();
    Step();
    if (together) {
      body->AddForcesAtPosition(forces, point, mode);
    } else {
      for (const glm::vec3& force : forces) body->AddForceAtPosition(force, point, mode);
    }
    Step();
    const std::pair<glm::vec3, glm::vec3> motion{body->Velocity(), body->AngularVelocity()};
    Destroy(box);
    // The destroyed box leaves the world at this step, so the next call's box, made in the same
    // place, has nothing to collide with.
    Step();
    return motion;
  };
  for (const ForceMode mode : {ForceMode::Force, ForceMode::Acceleration, ForceMode::Impulse,
                               ForceMode::VelocityChange}) {
    const auto one = push(mode, false);
    const auto all = push(mode, true);
    // Exact equality on purpose: the batched call must round just as the separate calls do, so a
    // tolerance would defeat the test.
    EXPECT_EQ(one.first, all.first) << static_cast<int>(mode);
    EXPECT_EQ(one.second, all.second) << static_cast<int>(mode);
    // Guards against both runs agreeing merely because neither did anything.
    EXPECT_GT(glm::length(one.second), 0.1f) << "the forces turn the box";
  }
}

TEST_F(BodyTest, AngularVelocityIsClampedToTheBodysLimit) {
  GameObject* wheel = Box("Wheel", {0, 0, 0}, {1, 1, 1}, 1.0f);
  auto* body = wheel->GetComponent<RigidBody>();
  body->useGravity = false;
  body->angularDrag = 0;
  body->SetAngularVelocity({0, 20, 0});
  Step();
  EXPECT_NEAR(glm::length(body->AngularVelocity()), 7.0f, 1e-4f) << "the default limit";
  // The same 20 rad/s is set again, so only the raised limit can explain the different result. It
  // takes effect without making the body anew.
  body->maxAngularVelocity = 50;
  body->SetAngularVelocity({0, 20, 0});
  Step();
  EXPECT_NEAR(glm::length(body->AngularVelocity()), 20.0f, 1e-4f);
}

TEST_F(BodyTest, InterpolationSmoothsOnlyTheDrawnPose) {
  GameObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, 1.0f);
  auto* body = ball->GetComponent<RigidBody>();
  body->useGravity = false;
  body->interpolation = RigidbodyInterpolation::Interpolate;
  body->SetVelocity({1, 0, 0});
  Step();
  glm::vec3 position;
  glm::quat rotation;
  body->DrawPose(0.5f, position, rotation);
  // Halfway from the pose before the step, x = 0, to the pose after it, x = 0.02.
  EXPECT_NEAR(position.x, 0.01f, 1e-6f);
  EXPECT_NEAR(ball->transform().Position().x, 0.02f, 1e-6f) << "the transform has the step's pose";
  // The change shows in the next DrawPose without a step: alpha is ignored and the transform's
  // 0.02 comes back.
  body->interpolation = RigidbodyInterpolation::None;
  body->DrawPose(0.5f, position, rotation);
  EXPECT_NEAR(position.x, 0.02f, 1e-6f);
}

}  // namespace
}  // namespace voltrix::test
