#include <gtest/gtest.h>

#include "platform/audio/clip_synth.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix {
namespace {

// The runner of a car: all the sounds ask of it is whether it is still switched on.
class RunnerStandIn final : public Component {
 public:
  VOLTRIX_COMPONENT(RunnerStandIn)
};

// A controller whose wheel results are written by hand, heard by both sound components.
class VehicleSoundsTest : public ::testing::Test {
 protected:
  VehicleSoundsTest() {
    GameObject* car = GameObject::Create("Car");
    controller = car->AddComponent<VehicleController2>();
    controller->maxSpeed = 12.0f;
    engineSource = GameObject::Create("Engine", &car->transform())->AddComponent<AudioSource>();
    engineSource->clip = SynthEngineLoop("engine", EngineVoice{});
    engineSource->loop = true;
    engine = car->AddComponent<EngineSounds>();
    engine->controller = controller;
    engine->source = engineSource;
    engine->minVolume = 0.2f;
    engine->maxVolume = 0.6f;
    engine->minPitch = 0.5f;  // as a spawn writes them, before the sound starts
    engine->maxPitch = 1.7f;
    engine->revSpeed = 4.0f;
    engine->engineLoadMax = 0.5f;
    skidSource = GameObject::Create("Skid", &car->transform())->AddComponent<AudioSource>();
    suspensionSource =
        GameObject::Create("Suspension", &car->transform())->AddComponent<AudioSource>();
    skid = car->AddComponent<SkidSound>();
    skid->controller = controller;
    skid->skidSource = skidSource;
    skid->suspensionSource = suspensionSource;
    skid->skidVolume = 0.8f;
    skid->skidMinPitch = 0.7f;
    skid->skidPitch = 0.05f;
    skid->suspensionVolume = 0.1f;
    skid->suspensionPitch = 0.02f;
    skid->suspensionMinPitch = 0.9f;
  }
  void Drive(bool grounded, float throttle, float speed) {
    controller->grounded = grounded;
    controller->throttle = throttle;
    controller->magnitude = speed;
  }

  Engine loop;
  HeadlessDriver driver{loop, 50.0f};  // 0.02 s frames
  VehicleController2* controller;
  AudioSource* engineSource;
  EngineSounds* engine;
  AudioSource* skidSource;
  AudioSource* suspensionSource;
  SkidSound* skid;
};

TEST_F(VehicleSoundsTest, RevsSettleWhereThrottleAndLoadPutThem) {
  struct Case {
    bool grounded;
    float throttle, speed, rpm;
  };
  for (const Case c : {
           Case{true, 1.0f, 0.0f, 0.5f},     // standstill: the load halves the revs
           Case{true, 1.0f, 8.0f, 1.0f},     // two thirds of top speed: no load left
           Case{true, 1.0f, 20.0f, 1.0f},    // beyond top speed
           Case{true, -1.0f, 0.0f, 0.5f},    // reversing revs like driving
           Case{true, 0.5f, 4.0f, 0.375f},   // half throttle at half load
           Case{true, 0.0f, 8.0f, 0.0f},     // coasting
           Case{false, 1.0f, 8.0f, 0.0f},    // airborne
       }) {
    Drive(c.grounded, c.throttle, c.speed);
    driver.RunSeconds(4.0f);
    EXPECT_NEAR(engine->rpm, c.rpm, 1e-3f) << c.grounded << " " << c.throttle << " " << c.speed;
    EXPECT_NEAR(engineSource->Pitch(), 0.5f + 1.2f * engine->rpm, 1e-5f);
    EXPECT_NEAR(engineSource->Volume(), 0.2f + 0.4f * engine->rpm, 1e-5f);
  }
  EXPECT_TRUE(engineSource->IsPlaying());  // started by the engine sound itself
}

TEST_F(VehicleSoundsTest, LeavingTheGroundLetsTheRevsFallAtFullThrottle) {
  Drive(true, 1.0f, 10.0f);
  driver.RunSeconds(3.0f);
  ASSERT_NEAR(engine->rpm, 1.0f, 1e-3f);
  Drive(false, 1.0f, 10.0f);
  float previous = engine->rpm;
  for (int frame = 0; frame < 10; ++frame) {
    driver.RunFrames(1);
    EXPECT_LT(engine->rpm, previous);
    previous = engine->rpm;
  }
  EXPECT_GT(engine->rpm, 0.3f);  // falls away, not cut
  driver.RunSeconds(3.0f);
  EXPECT_LT(engine->rpm, 0.01f);
}

TEST_F(VehicleSoundsTest, TheRunEndingSilencesEngineAndTyresAtOnce) {
  Component* runner = GameObject::Create("Runner")->AddComponent<RunnerStandIn>();
  engine->carCode = runner;
  skid->carCode = runner;
  Drive(true, 1.0f, 10.0f);
  controller->averageSkid = 1.0f;
  driver.RunSeconds(1.0f);
  ASSERT_GT(engineSource->Volume(), 0.5f);
  ASSERT_GT(skidSource->Volume(), 0.5f);
  runner->SetEnabled(false);
  driver.RunFrames(1);
  EXPECT_EQ(engineSource->Volume(), 0.0f);
  EXPECT_EQ(skidSource->Volume(), 0.0f);
  EXPECT_EQ(suspensionSource->Volume(), 0.0f);
  driver.RunFrames(10);  // and stays silent
  EXPECT_EQ(engineSource->Volume(), 0.0f);
}

TEST_F(VehicleSoundsTest, CarsSpawnedFromAListeningTemplateFallSilentWithTheirRunner) {
  Component* runner = GameObject::Create("Runner")->AddComponent<RunnerStandIn>();
  ListenToRunner(controller->gameObject(), *runner);
  GameObject* spawned = Instantiate(controller->gameObject());
  EXPECT_EQ(spawned->GetComponent<EngineSounds>()->carCode.Get(), runner);
  EXPECT_EQ(spawned->GetComponent<SkidSound>()->carCode.Get(), runner);
}

TEST_F(VehicleSoundsTest, SkidFollowsTheSlideAndSpeed) {
  controller->averageSkid = 0.5f;
  controller->magnitude = 6.0f;
  driver.RunFrames(2);
  EXPECT_FLOAT_EQ(skidSource->Volume(), 0.4f);
  EXPECT_FLOAT_EQ(skidSource->Pitch(), 0.7f + 6.0f * 0.05f);
}

TEST_F(VehicleSoundsTest, SuspensionIsHeardWhileItIsBeingCompressed) {
  controller->averageSpringForce = 0.2f;
  driver.RunFrames(2);  // started at rest: nothing to hear
  EXPECT_EQ(suspensionSource->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(suspensionSource->Pitch(), 0.9f);
  controller->averageSpringForce = 0.3f;  // 0.1 in one 0.02 s frame: 5 per second
  driver.RunFrames(1);
  EXPECT_NEAR(suspensionSource->Volume(), 0.5f, 1e-4f);
  EXPECT_NEAR(suspensionSource->Pitch(), 0.9f + 5.0f * 0.02f, 1e-4f);
  driver.RunFrames(1);  // held: no longer changing
  EXPECT_NEAR(suspensionSource->Volume(), 0.0f, 1e-6f);
  controller->averageSpringForce = 0.1f;  // springing back is silent
  driver.RunFrames(1);
  EXPECT_EQ(suspensionSource->Volume(), 0.0f);
  EXPECT_EQ(skid->previousSpring, 0.1f);
}

}  // namespace
}  // namespace voltrix
