// Wheel colliders against numbers worked by hand: a four-wheeled cart of 1000 kg whose axles sit
// 1.4 units ahead of and behind its middle, on 0.35-unit wheels of 20 kg (spin inertia
// ½·20·0.35² = 1.225 kg·m² each, which only counts while a tyre spins free of the road).
#include <cmath>

#include "platform/physics/tests/fixture.h"
#include "platform/physics/wheel_collider.h"

namespace voltrix::test {
namespace {

constexpr float kMass = 1000.0f;
constexpr float kRadius = 0.35f;
constexpr float kAxle = 1.4f;
constexpr float kG = 9.81f;
constexpr float kSpring = 35000.0f;

class Wheels : public PhysicsTest {
 protected:
  // The cart standing near its resting height, its centre of mass `comZ` ahead of its middle.
  void Build(float comZ = 0.0f) {
    Floor();
    cart = Box("Cart", {0, 0.66f, 0}, {1.6f, 0.5f, 3.6f}, kMass);
    body = cart->GetComponent<RigidBody>();
    body->angularDrag = 0.0f;
    if (comZ != 0.0f) body->SetCenterOfMass({0, 0, comZ});
    const glm::vec3 places[] = {{0.8f, -0.1f, kAxle}, {-0.8f, -0.1f, kAxle}, {0.8f, -0.1f, -kAxle}, {-0.8f, -0.1f, -kAxle}};
    for (int i = 0; i < 4; ++i) {
      GameObject* mount = GameObject::Create("Wheel" + std::to_string(i), &cart->transform());
      mount->transform().SetLocalPosition(places[i]);
      wheels[i] = mount->AddComponent<WheelCollider>();
      wheels[i]->radius = kRadius;
      wheels[i]->suspensionSpring.spring = kSpring;
    }
  }

  void Seconds(float seconds) { Step(static_cast<int>(std::lround(seconds / kStep))); }

  // Rolls the cart at `speed` along +z, wheels turning with it.
  void RollAt(float speed) {
    Seconds(2.0f);  // settled
    body->SetVelocity({0, 0, speed});
    Seconds(0.5f);  // the tyres spin up to the road
  }

  float Speed() const { return glm::length(body->Velocity()); }

  GameObject* cart = nullptr;
  RigidBody* body = nullptr;
  WheelCollider* wheels[4] = {};
};

struct LoadCase {
  float comZ;
  float frontShare;  // of the weight, on the two front wheels together
};

class WheelLoads : public Wheels, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(WheelLoads, AtRestEachWheelCarriesItsShareOfTheWeight) {
  const LoadCase c = GetParam();
  Build(c.comZ);
  Seconds(4.0f);
  EXPECT_LT(Speed(), 1e-3f);
  const float weight = kMass * kG;
  const float shares[] = {c.frontShare / 2, c.frontShare / 2, (1 - c.frontShare) / 2, (1 - c.frontShare) / 2};
  for (int i = 0; i < 4; ++i) {
    WheelHit hit;
    ASSERT_TRUE(wheels[i]->GetGroundHit(hit)) << i;
    EXPECT_NEAR(hit.force, weight * shares[i], weight * 0.01f) << "wheel " << i;
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hit.collider->gameObject().name, "Floor");
    // The spring is compressed by its load over its stiffness: the hub sits that much above
    // the bottom of its travel.
    glm::vec3 hub;
    glm::quat turn;
    wheels[i]->GetWorldPose(hub, turn);
    EXPECT_NEAR(hub.y, kRadius, 1e-3f) << "the tyre stands on the floor";
    const float compression = weight * shares[i] / kSpring;
    EXPECT_NEAR(wheels[i]->transform().Position().y - hub.y, 0.3f - compression, 2e-3f) << i;
  }
}

// The lever rule about the centre of mass: the front carries (1.4 + comZ) / 2.8 of the weight.
INSTANTIATE_TEST_SUITE_P(CentresOfMass, WheelLoads,
                         ::testing::Values(LoadCase{0.0f, 0.5f}, LoadCase{0.35f, 0.625f}, LoadCase{-0.7f, 0.25f}));

struct DriveCase {
  float torque;       // on each back wheel, N·m
  float expectedAcc;  // 2 T / r over 1000 kg
};

class WheelDrive : public Wheels, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(WheelDrive, MotorTorqueOverRadiusGivesTheHandWorkedAcceleration) {
  const DriveCase c = GetParam();
  Build();
  Seconds(2.0f);
  wheels[2]->motorTorque = wheels[3]->motorTorque = c.torque;
  Seconds(2.0f);
  const float v = body->Velocity().z;
  EXPECT_NEAR(v, c.expectedAcc * 2.0f, std::abs(c.expectedAcc) * 2.0f * 0.03f);
  EXPECT_NEAR(body->Velocity().x, 0.0f, 1e-3f) << "a straight push goes straight";
  // The tyres roll without slipping: their spin matches the cart's speed.
  for (WheelCollider* wheel : wheels) {
    EXPECT_NEAR(wheel->rpm(), v / kRadius * 60.0f / (2.0f * glm::pi<float>()), std::abs(wheel->rpm()) * 0.02f + 0.5f);
    WheelHit hit;
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_LT(std::abs(hit.forwardSlip), 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Torques, WheelDrive,
                         ::testing::Values(DriveCase{300.0f, 2 * 300.0f / kRadius / kMass},
                                           DriveCase{150.0f, 2 * 150.0f / kRadius / kMass},
                                           DriveCase{-300.0f, -2 * 300.0f / kRadius / kMass}));

TEST_F(Wheels, TooMuchTorqueSpinsTheTyresAndTheGripLimitsThePush) {
  Build();
  Seconds(2.0f);
  // 3000 N·m over 0.35 would be 8571 N a wheel; the back wheels carry 4905 N each and let
  // slide at most 0.8 of it once they spin.
  wheels[2]->motorTorque = wheels[3]->motorTorque = 3000.0f;
  Seconds(1.0f);
  WheelHit hit;
  ASSERT_TRUE(wheels[2]->GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 2.0f) << "the tyre spins faster than the cart rolls";
  EXPECT_LT(body->Velocity().z, 1.0f * kG * 1.0f * 1.05f) << "no more than the grip of the back wheels";
  EXPECT_GT(body->Velocity().z, 0.5f * 0.8f * kG * 0.8f);
}

TEST_F(Wheels, BrakeTorqueStopsARollingWheelAndHoldsIt) {
  Build();
  RollAt(10.0f);
  const float start = cart->transform().Position().z;
  const float rolling = body->Velocity().z;
  for (WheelCollider* wheel : wheels) EXPECT_NEAR(wheel->rpm(), rolling / kRadius * 60.0f / (2 * glm::pi<float>()), 1.0f);
  // 4 × 400 N·m over 0.35 is 4571 N on 1000 kg: 4.57 m/s², from v a stop in v / 4.57 s after
  // v² / 9.14 units.
  for (WheelCollider* wheel : wheels) wheel->brakeTorque = 400.0f;
  int steps = 0;
  while (Speed() > 0.05f && steps < 500) {
    Step();
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, rolling / 4.571f, 0.06f);
  EXPECT_NEAR(cart->transform().Position().z - start, rolling * rolling / 9.143f, 0.3f);
  Seconds(2.0f);
  EXPECT_LT(Speed(), 0.02f) << "the brake holds the stopped cart";
  for (WheelCollider* wheel : wheels) EXPECT_NEAR(wheel->rpm(), 0.0f, 0.5f);
}

TEST_F(Wheels, ABrakeTooStrongForTheGripLocksTheWheelsAndTheCartSlides) {
  Build();
  RollAt(10.0f);
  for (WheelCollider* wheel : wheels) wheel->brakeTorque = 5000.0f;
  Seconds(0.5f);
  for (WheelCollider* wheel : wheels) {
    WheelHit hit;
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, -2.0f) << "locked: the road slides under the tyre";
  }
  // Sliding at 0.8 of the weight: 7.85 m/s², 10 m/s less 3.9 after half a second.
  EXPECT_NEAR(body->Velocity().z, 10.0f - 0.5f * 0.8f * kG, 0.4f);
}

// Each front wheel steered square to the line from it to a turn centre on the back axle's line,
// `radius` to the right of the cart's middle (negative: to the left): the inner wheel by
// atan(2.8 / (radius - 0.8)), the outer by atan(2.8 / (radius + 0.8)).
struct SteerCase {
  float radius;
};

class WheelSteer : public Wheels, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(WheelSteer, SteerAngleTurnsThePathAroundTheHandWorkedRadius) {
  const SteerCase c = GetParam();
  Build();
  RollAt(5.0f);
  wheels[0]->steerAngle = glm::degrees(std::atan(2 * kAxle / (c.radius - 0.8f)));  // front right
  wheels[1]->steerAngle = glm::degrees(std::atan(2 * kAxle / (c.radius + 0.8f)));  // front left
  Seconds(0.5f);  // into the turn
  // The back axle runs on a circle about a point on its line, 2.8 / tan(angle) away: the chord
  // between two points of it and the heading turned between them give that radius.
  const glm::vec3 before = cart->transform().Forward();
  const glm::vec3 from = cart->transform().TransformPoint({0, 0, -kAxle});
  Seconds(1.0f);
  const glm::vec3 after = cart->transform().Forward();
  const glm::vec3 to = cart->transform().TransformPoint({0, 0, -kAxle});
  const float turned = std::atan2(before.z * after.x - before.x * after.z, glm::dot(before, after));
  const float chord = glm::length(glm::vec2(to.x - from.x, to.z - from.z));
  const float radius = chord / (2.0f * std::sin(std::abs(turned) / 2.0f));
  EXPECT_NEAR(radius, std::abs(c.radius), std::abs(c.radius) * 0.03f);
  EXPECT_EQ(turned > 0.0f, c.radius > 0.0f) << "positive angles turn right, toward +x";
  EXPECT_EQ(to.x - from.x > 0.0f, c.radius > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Angles, WheelSteer,
                         ::testing::Values(SteerCase{16.0f}, SteerCase{-16.0f}, SteerCase{8.0f}, SteerCase{-30.0f}));

TEST_F(Wheels, InTheAirTheWheelsHangAtFullTravelAndPushNothing) {
  Build();
  cart->transform().SetPosition({0, 5, 0});
  Step();
  for (WheelCollider* wheel : wheels) {
    EXPECT_FALSE(wheel->isGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    glm::vec3 hub;
    glm::quat turn;
    wheel->GetWorldPose(hub, turn);
    EXPECT_NEAR(wheel->transform().Position().y - hub.y, 0.3f, 1e-4f);
  }
  EXPECT_NEAR(body->Velocity().y, -kG * kStep, 1e-3f) << "falling freely";
  // A motor spins a wheel in the air freely: 100 N·m on 1.225 kg·m² for 0.2 s is 16.3 rad/s.
  wheels[2]->motorTorque = 100.0f;
  Step(10);
  EXPECT_NEAR(wheels[2]->rpm(), 100.0f / 1.225f * 0.2f * 60.0f / (2 * glm::pi<float>()), 0.5f);
}

TEST_F(Wheels, TwoWorldsBuiltAlikeDriveAlike) {
  Build();
  Scene* second = SceneManager::Create("Second");
  GameObject* twin = Instantiate(*cart);
  GameObject* twinFloor = Box("Floor", {0, -0.5f, 0}, {100, 1, 100});
  SceneManager::MoveToScene(*twin, *second);
  SceneManager::MoveToScene(*twinFloor, *second);
  for (GameObject* each : {cart, twin}) {
    WheelCollider* w[4];
    for (int i = 0; i < 4; ++i) w[i] = each->transform().Find("Wheel" + std::to_string(i))->gameObject().GetComponent<WheelCollider>();
    w[2]->motorTorque = w[3]->motorTorque = 250.0f;
    w[0]->steerAngle = w[1]->steerAngle = 12.0f;
  }
  PhysicsWorld* other = PhysicsWorld::Of(*second);
  for (int i = 0; i < 150; ++i) {
    Physics::Simulate(*world, kStep);
    Physics::Simulate(*other, kStep);
  }
  EXPECT_EQ(cart->transform().Position(), twin->transform().Position());
  EXPECT_EQ(cart->transform().Rotation(), twin->transform().Rotation());
  EXPECT_GT(cart->transform().Position().x, 1.0f) << "it drove and turned";
}

}  // namespace
}  // namespace voltrix::test
