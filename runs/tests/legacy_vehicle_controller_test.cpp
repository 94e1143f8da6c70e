// The earlier car on wheel colliders: spawning hangs the colliders at the model's wheels, the
// rev limit clears the throttle itself, reset takes the model away, the anti-roll bar presses
// against the lean, and the proving ground drives it deterministically.
#include <gtest/gtest.h>

#include "content/program_content.h"
#include "content/vehicle_content.h"
#include "platform/util/log.h"
#include "simulation/legacy_vehicle_controller.h"
#include "runs/proving_ground.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

// A floor and one legacy car, active but not yet spawned, so each test picks its settings before
// calling SpawnVehicle().
class Legacy : public CarWorld {
 protected:
  Legacy() {
    const VehicleContentRead read = LoadVehicleContent(ContentFolder() / "vehicles.json");
    EXPECT_TRUE(read.content) << read.error;
    // A failed load is reported above but does not end the constructor; the car is then built from
    // default content.
    if (read.content) content = *read.content;
    Floor();
    car = BuildLegacyVehicleTemplate(content);
    controller = car->GetComponent<VehicleController>();
    car->SetActive(true);
  }

  // Steps by hand in the order the car needs: the controller writes torque, brake and steering
  // first, then the physics step uses them. The anti-roll bars are not updated here, so a test
  // that wants them calls their FixedUpdate itself.
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      controller->FixedUpdate();
      Physics::Simulate(*world, kStep);
    }
  }

  // Axle 0 is the front and axle 1 the back.
  WheelCollider* Wheel(int axle, bool right) {
    return (right ? controller->axleInfos[axle].rightWheel : controller->axleInfos[axle].leftWheel).Get();
  }

  VehicleContent content;
  GameObject* car = nullptr;
  VehicleController* controller = nullptr;
};

// The inputs are set before the spawn on purpose: five ticks with full throttle and brake must
// leave the wheels without torque.
TEST_F(Legacy, NothingRunsUntilSpawned) {
  controller->throttle = 1.0f;
  controller->brake = 1.0f;
  Tick(5);
  EXPECT_EQ(Wheel(1, false)->motorTorque, 0.0f);
  EXPECT_EQ(Wheel(0, true)->brakeTorque, 0.0f);
  EXPECT_FALSE(controller->spawned);
}

TEST_F(Legacy, SpawningHangsTheCollidersAtTheModelsWheelsPlusTheOffset) {
  // The same index picks the model whose measurements give the expected positions below.
  controller->selectedVehicle = 4;
  controller->wheelOffset = 0.1f;
  controller->SpawnVehicle();
  ASSERT_TRUE(controller->spawned);
  const VehicleModelContent& model = content.vehicles[4].model;
  // The car stands at height 0, so a wheel's centre lies half its diameter above that.
  const float y = model.wheelDiameter * 0.5f;
  const struct {
    int axle;
    bool right;
    glm::vec3 wheel;
  } cases[] = {{0, true, {model.halfTrack, y, model.frontAxle}},
               {0, false, {-model.halfTrack, y, model.frontAxle}},
               {1, true, {model.halfTrack, y, model.backAxle}},
               {1, false, {-model.halfTrack, y, model.backAxle}}};
  for (const auto& c : cases) {
    const AxleInfo& axle = controller->axleInfos[static_cast<std::size_t>(c.axle)];
    const Transform* visible = (c.right ? axle.rightVWheel : axle.leftVWheel).Get();
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->Parent(), &car->transform()) << "the wheel leaves the tilting body";
    EXPECT_EQ(visible->gameObject().name, std::string(c.axle == 0 ? "F" : "B") + (c.right ? "R" : "L"));
    // The offset widens the track: 0.1 moves a right collider to halfTrack + 0.1 and a left one to
    // -halfTrack - 0.1. Height and axle position stay those of the model.
    const glm::vec3 expected = c.wheel + glm::vec3(c.right ? 0.1f : -0.1f, 0, 0);
    EXPECT_LT(glm::length(Wheel(c.axle, c.right)->transform().Position() - expected), 1e-5f);
    EXPECT_NEAR(Wheel(c.axle, c.right)->radius, y, 1e-5f) << "the collider takes the model's tyre";
  }
  ASSERT_TRUE(controller->currentCol);
  EXPECT_EQ(controller->currentCol->transform().Parent(), &car->transform());
  EXPECT_EQ(controller->vehicleBody.Get(), &controller->currentVehicle->transform());
  EXPECT_TRUE(controller->thisRigid->AutomaticCenterOfMass());
}

TEST_F(Legacy, ADrivenWheelPastItsRevLimitClearsTheThrottleItself) {
  controller->SpawnVehicle();
  car->transform().SetPosition({0, 20, 0});  // in the air: nothing holds the tyres back
  // Kinematic, the body stays up there while the wheels spin freely; otherwise it would fall back
  // to the floor during the loop.
  controller->thisRigid->isKinematic = true;
  controller->throttle = 1.0f;
  Tick();
  EXPECT_EQ(Wheel(1, false)->motorTorque, controller->maxMotorTorque);
  EXPECT_EQ(Wheel(1, true)->motorTorque, controller->maxMotorTorque);
  EXPECT_EQ(Wheel(0, false)->motorTorque, 0.0f) << "the front axle is not driven";
  int ticks = 1;
  // One tick has already run, hence the count from 1. The cap of 200 ends the loop if the limit
  // never clears the throttle, and the assertion after it then reports that.
  while (controller->throttle != 0.0f && ticks < 200) {
    Tick();
    ++ticks;
  }
  ASSERT_EQ(controller->throttle, 0.0f) << "the limit was never reached";
  EXPECT_GT(Wheel(1, false)->rpm(), controller->maxRPM);
  EXPECT_EQ(Wheel(1, false)->motorTorque, 0.0f);
  EXPECT_EQ(Wheel(1, true)->motorTorque, 0.0f);
  // The input stays cleared: the car coasts until a new command writes it.
  Tick(5);
  EXPECT_EQ(controller->throttle, 0.0f);
}

// Steering turns the front axle alone, while the brake reaches all four wheels; each scales its
// input by the controller's maximum.
TEST_F(Legacy, SteeringAndBrakeReachTheirAxles) {
  controller->SpawnVehicle();
  controller->steering = -0.5f;
  controller->brake = 0.5f;
  Tick();
  EXPECT_FLOAT_EQ(Wheel(0, false)->steerAngle, -0.5f * controller->maxSteeringAngle);
  EXPECT_FLOAT_EQ(Wheel(0, true)->steerAngle, -0.5f * controller->maxSteeringAngle);
  EXPECT_EQ(Wheel(1, true)->steerAngle, 0.0f);
  for (int axle = 0; axle < 2; ++axle)
    for (bool right : {false, true}) EXPECT_FLOAT_EQ(Wheel(axle, right)->brakeTorque, 0.5f * controller->maxBrake);
}

TEST_F(Legacy, ResetHoldsTheCarAtTheOriginAndTakesTheModelAway) {
  controller->SpawnVehicle();
  // Released and driven for three ticks, the car has a position, a throttle and wheel torques that
  // the reset must undo.
  controller->thisRigid->isKinematic = false;
  car->transform().SetPosition({5, 1, 5});
  controller->throttle = 1.0f;
  Tick(3);
  // Both handles are taken before the reset, so they can show that their objects are gone. The
  // wheel needs its own check: spawning moved it from the model to the car, so removing the model
  // alone would leave it behind.
  Handle<GameObject> model = controller->currentVehicle;
  Handle<Transform> wheel = controller->axleInfos[0].leftVWheel;
  controller->ResetVehicle();
  engine.Frame(kStep);  // destruction happens at the end of the frame
  EXPECT_FALSE(model);
  EXPECT_FALSE(wheel);
  EXPECT_TRUE(controller->thisRigid->isKinematic);
  EXPECT_EQ(car->transform().Position(), glm::vec3(0.0f));
  EXPECT_EQ(controller->throttle, 0.0f);
  EXPECT_FALSE(controller->spawned);
  EXPECT_FALSE(car->ActiveSelf());
  // The colliders outlive the model. They return to their local origin without torque, ready to be
  // hung at the next model's wheels.
  for (int axle = 0; axle < 2; ++axle)
    for (bool right : {false, true}) {
      EXPECT_EQ(Wheel(axle, right)->motorTorque, 0.0f);
      EXPECT_EQ(Wheel(axle, right)->transform().LocalPosition(), glm::vec3(0.0f));
    }
}

struct TravelCase {
  float depth;     // below the collider, units (the contact point)
  float expected;  // (depth - radius) / travel
};

TEST_F(Legacy, AntiRollTravelIsTheContactsDepthLessTheRadiusOverTheTravel) {
  // A lone wheel over the floor: placed so its contact lies `depth` below it.
  GameObject* holder = GameObject::Create("Holder");
  holder->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  RigidBody* body = holder->AddComponent<RigidBody>();
  // Kinematic, the holder stays at the height it is given instead of settling on the suspension,
  // so that height is the contact's depth.
  body->isKinematic = true;
  WheelCollider* wheel = GameObject::Create("Wheel", &holder->transform())->AddComponent<WheelCollider>();
  wheel->radius = 0.4f;
  wheel->suspensionDistance = 0.2f;
  for (const TravelCase c : {TravelCase{0.4f, 0.0f}, TravelCase{0.5f, 0.5f}, TravelCase{0.6f, 1.0f}}) {
    holder->transform().SetPosition({0, c.depth, 0});
    // The wheel has to be stepped after each move, so that Travel reads the contact of the new
    // height.
    Physics::Simulate(*world, kStep);
    // With radius 0.4 and travel 0.2, a depth of 0.5 gives (0.5 - 0.4) / 0.2 = 0.5; depths 0.4 and
    // 0.6 give the two ends, 0 and 1.
    EXPECT_NEAR(AntiRoll::Travel(*wheel), c.expected, 1e-4f) << c.depth;
  }
  // At height 3 the floor is far beyond radius plus travel, so there is no contact and the wheel
  // counts as fully extended.
  holder->transform().SetPosition({0, 3, 0});
  Physics::Simulate(*world, kStep);
  EXPECT_EQ(AntiRoll::Travel(*wheel), 1.0f) << "in the air";
}

TEST_F(Legacy, TheBarsLessenTheLeanInATurn) {
  // Drives a new car straight to gain speed, then into a full turn, and returns its greatest lean.
  // Both stiffnesses get the same commands and start, so the bars are the only difference.
  auto lean = [&](float stiffness) {
    GameObject* copy = BuildLegacyVehicleTemplate(content);
    VehicleController* c = copy->GetComponent<VehicleController>();
    for (AntiRoll* bar : copy->GetComponents<AntiRoll>()) bar->antiRoll = stiffness;
    copy->SetActive(true);
    c->SpawnVehicle();
    // Set well to the side, since the fixture's own car stands in the same world.
    copy->transform().SetPosition({30, 0.17f, 0});
    c->thisRigid->isKinematic = false;
    c->throttle = 0.6f;
    for (int i = 0; i < 100; ++i) {
      c->FixedUpdate();
      // The bars push after the controller and before the step, so their forces count in that same
      // step.
      for (AntiRoll* bar : copy->GetComponents<AntiRoll>()) bar->FixedUpdate();
      Physics::Simulate(*world, kStep);
    }
    c->throttle = 0.3f;
    c->steering = 1.0f;
    float most = 0.0f;
    for (int i = 0; i < 75; ++i) {
      c->FixedUpdate();
      for (AntiRoll* bar : copy->GetComponents<AntiRoll>()) bar->FixedUpdate();
      Physics::Simulate(*world, kStep);
      // The height of the unit right vector is the sine of the lean: 0 when level, and 0.005 for
      // about 0.3 degrees. The absolute value counts a lean to either side.
      most = std::max(most, std::abs(copy->transform().Right().y));
    }
    Destroy(copy);
    return most;
  };
  const float free = lean(0.0f);
  const float barred = lean(20000.0f);
  EXPECT_GT(free, 0.005f) << "the body leans out of the turn";
  EXPECT_LT(barred, free * 0.8f);
}

// Everything but the program, length, frame rate and speed is fixed, so two reports differ only by
// what the caller varies.
DriveReport LegacyDrive(const std::string& program, float seconds, float frameRate = 60.0f, float timeScale = 1.0f) {
  Log::SetStderr(false);
  DriveOptions options;
  options.vehicle = "Cruiser";
  options.program = program;
  options.seconds = seconds;
  options.frameRate = frameRate;
  options.timeScale = timeScale;
  options.controller = "legacy";
  return RunProvingGround(options);
}

TEST(LegacyProvingGround, DrivesTheSameAtEveryFrameRateAndSpeed) {
  const char* program = "0,1,2,0:1,0.7,1.5,1:2,1,1.5,3:";
  const DriveReport expected = LegacyDrive(program, 5.0f);
  ASSERT_TRUE(expected.Ok()) << expected.error;
  // The commands last 2, 1.5 and 1.5 s, which fills the 5 s drive: 250 steps of 0.02 s.
  ASSERT_EQ(expected.steps, 250);
  const std::string trace = DriveTraceCsv(expected);
  for (const auto& [frameRate, timeScale] : {std::pair{30.0f, 1.0f}, {144.0f, 1.0f}, {60.0f, 4.0f}}) {
    const DriveReport r = LegacyDrive(program, 5.0f, frameRate, timeScale);
    ASSERT_TRUE(r.Ok()) << r.error;
    // The traces are compared as whole text, so a difference at any step fails, not just one in
    // the final position.
    EXPECT_EQ(DriveTraceCsv(r), trace) << frameRate << " fps x" << timeScale;
  }
}

TEST(LegacyProvingGround, ThrottleDrivesSteeringTurnsRightAndTheBrakeStops) {
  // The first command lasts 2 s, or 100 steps, so trace[99] is the last step under straight
  // throttle. The turn follows, then 2.5 s of braking up to the end at 6 s.
  const DriveReport r = LegacyDrive("0,1,2,0:1,0.7,1.5,1:2,1,2.5,3:", 6.0f);
  ASSERT_TRUE(r.Ok()) << r.error;
  // 2 × 650 N·m over 0.35 on a tonne (less a little drag): about 3.6 m/s² for 2 s.
  EXPECT_NEAR(r.trace[99].velocity.z, 7.3f, 0.5f);
  EXPECT_GT(r.position.x, 2.0f) << "positive steering turns right";
  EXPECT_GT(r.yaw, 20.0f);
  EXPECT_LT(r.yaw, 180.0f);
  EXPECT_LT(glm::length(r.velocity), 0.05f) << "stopped";
  EXPECT_TRUE(r.trace.back().grounded);
}

}  // namespace
}  // namespace voltrix::test
