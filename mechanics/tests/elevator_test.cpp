// Elevators carrying a real car, their target search over frames, and their stoppers.
#include <vector>

#include "mechanics/elevator.h"
#include "platform/audio/audio_source.h"
#include "platform/util/log.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

constexpr int kSensorLayer = 8;  // the wheel rays of the fixture's car do not see this layer

// A road of pieces under one container: the elevator's piece "Lift" at z = 10, its target
// "Top" four units above it (or, when `targetFirst`, placed before the lift in road order).
class ElevatorWorld : public CarWorld {
 protected:
  void Build(bool targetFirst = false) {
    Log::SetStderr(false);
    Floor({0, -30, 0});
    container = GameObject::Create("Road");
    Piece("Start", {0, 0, -10});
    if (targetFirst) Piece("Top", {0, 4, 10});
    GameObject* lift = Piece("Lift", {0, 0, 10});
    if (!targetFirst) Piece("Top", {0, 4, 10});
    Piece("End", {0, 4, 30});

    platform = GameObject::Create("Platform", &lift->transform());
    RigidBody* body = platform->AddComponent<RigidBody>();
    body->isKinematic = true;
    BoxCollider* deck = platform->AddComponent<BoxCollider>();
    deck->size = {6, 0.5f, 8};
    deck->center = {0, -0.25f, 0};
    GameObject* zone = GameObject::Create("Zone", &platform->transform());
    zone->SetLayer(kSensorLayer);
    BoxCollider* zoneBox = zone->AddComponent<BoxCollider>();
    zoneBox->isTrigger = true;
    // Reaching below the deck: a car's origin is at its wheels' feet, which the springs let sink.
    zoneBox->size = {6, 4, 8};
    zoneBox->center = {0, 1, 0};
    elevator = platform->AddComponent<Elevator>();
    elevator->thisBody = body;
    elevator->forceZone = zoneBox;
    elevator->moveSpeed = 2.0f;
    elevator->targetName = "Top";
    motor = platform->AddComponent<AudioSource>();
    elevator->source = motor;
    elevator->offVolume = 0.1f;
    elevator->onVolume = 0.8f;
  }

  GameObject* Piece(const char* name, glm::vec3 position) {
    GameObject* piece = GameObject::Create(name, &container->transform());
    piece->transform().SetPosition(position);
    return piece;
  }

  /// Lets the components start and the target search run for `frames` frames; nothing steps.
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(kStep);
  }

  /// A car dropped onto the platform from above its zone.
  void DropCar() {
    car = Car({0, 3.5f, 10});
    car->SpawnVehicle();
  }

  /// One tick as the runner takes it: the world, the player's car, then the level scripts.
  void Tick() {
    Physics::Simulate(*world, kStep);
    if (car) car->ControlUpdate();
    elevator->PhysicsUpdate();
  }

  glm::vec3 PlatformPosition() const { return platform->transform().Position(); }

  GameObject* container = nullptr;
  GameObject* platform = nullptr;
  Elevator* elevator = nullptr;
  VehicleController2* car = nullptr;
  AudioSource* motor = nullptr;
};

TEST_F(ElevatorWorld, FindsTheTargetPieceAfterItsOwnPiece) {
  Build();
  Frames(2);
  EXPECT_EQ(elevator->levelParent.Get(), &container->transform());
  EXPECT_EQ(elevator->targetPos, glm::vec3(0, 4, 10));
}

TEST_F(ElevatorWorld, FindsATargetBuiltFramesLater) {
  Build();
  container->transform().Find("Top")->gameObject().name = "NotYet";
  Frames(5);
  EXPECT_EQ(elevator->targetPos, glm::vec3(0.0f));
  Piece("Top", {3, 6, 12});  // the builder places pieces over several frames
  Frames(1);
  EXPECT_EQ(elevator->targetPos, glm::vec3(3, 6, 12));
}

TEST_F(ElevatorWorld, TargetBeforeItsOwnPieceIsNeverFoundAndTheCarGoesTowardTheOrigin) {
  Build(/*targetFirst=*/true);
  Frames(10);
  EXPECT_EQ(elevator->targetPos, glm::vec3(0.0f));
  DropCar();
  for (int tick = 0; tick < 60; ++tick) Tick();
  ASSERT_TRUE(elevator->move);
  EXPECT_LT(PlatformPosition().z, 9.0f);  // heading from z = 10 toward the origin
  EXPECT_NEAR(PlatformPosition().x, 0.0f, 1e-5f);
  EXPECT_NEAR(PlatformPosition().y, 0.0f, 1e-5f);
}

TEST_F(ElevatorWorld, CarriesTheCarAndReleasesItInTheStepItArrives) {
  Build();
  Frames(2);
  DropCar();
  bool wasParented = false;
  int arrival = -1;
  int travelling = 0;
  for (int tick = 0; tick < 250 && arrival < 0; ++tick) {
    Tick();
    if (!elevator->vehicle) {
      ASSERT_EQ(motor->Volume(), 0.1f) << "tick " << tick;  // standing
    }
    if (elevator->move && elevator->parented) {
      wasParented = true;
      EXPECT_EQ(car->transform().Parent(), &platform->transform());
      EXPECT_EQ(motor->Volume(), 0.8f);  // travelling
      // The platform's displacement over the step just simulated, per second.
      if (++travelling > 1) {
        EXPECT_NEAR(car->parentVelocity.y, 2.0f, 1e-3f) << "tick " << tick;
        EXPECT_NEAR(car->parentVelocity.z, 0.0f, 1e-4f) << "tick " << tick;
      }
    }
    if (wasParented && !elevator->move) arrival = tick;
  }
  ASSERT_TRUE(wasParented);
  ASSERT_GE(arrival, 0) << "the platform never arrived";
  EXPECT_FALSE(elevator->parented);
  EXPECT_EQ(car->transform().Parent(), nullptr);
  EXPECT_EQ(car->parentVelocity, glm::vec3(0.0f));
  EXPECT_EQ(car->thisRigid->interpolation, RigidbodyInterpolation::Interpolate);
  EXPECT_NEAR(glm::distance(PlatformPosition(), glm::vec3(0, 4, 10)), 0.0f, 1e-5f);
  // 4 units at 2 units per second: 100 steps of travel (and the fall onto the zone first).
  EXPECT_GE(travelling, 99);
  EXPECT_LE(travelling, 101);
  // The car came up with the platform and stands on its wheels on the deck.
  EXPECT_GT(car->transform().Position().y, 3.9f);
  EXPECT_NEAR(car->transform().Position().y - PlatformPosition().y, 0.0f, 0.3f);
  EXPECT_TRUE(car->grounded);
  // One car, one ride: the platform stays where it arrived.
  for (int tick = 0; tick < 20; ++tick) Tick();
  EXPECT_FALSE(elevator->move);
  EXPECT_EQ(motor->Volume(), 0.1f);
  EXPECT_NEAR(glm::distance(PlatformPosition(), glm::vec3(0, 4, 10)), 0.0f, 1e-5f);
}

TEST_F(ElevatorWorld, WhilePausedTheCarKeepsTheLastTravellingVelocityAndStaysAttached) {
  Build();
  // A stopper whose zone the car's collision part reaches on the way up.
  GameObject* gate = GameObject::Create("Gate");
  gate->SetLayer(kSensorLayer);
  gate->transform().SetPosition({0, 4.0f, 10});
  BoxCollider* gateBox = gate->AddComponent<BoxCollider>();
  gateBox->isTrigger = true;
  gateBox->size = {10, 1, 10};
  ElevatorStopper* stopper = gate->AddComponent<ElevatorStopper>();
  stopper->elevator = elevator;
  Frames(2);
  DropCar();
  // The drop falls through the gate: let the car settle below it first.
  gate->transform().SetPosition({0, 40, 10});
  world->SyncTransforms();
  for (int tick = 0; tick < 40; ++tick) Tick();
  ASSERT_TRUE(elevator->move && elevator->parented);
  gate->transform().SetPosition({0, 4.0f, 10});
  world->SyncTransforms();
  int tick = 0;
  while (!elevator->pause && tick++ < 150) Tick();
  ASSERT_TRUE(elevator->pause) << "the car never reached the stopper";
  Tick();  // the step in which the platform's last move is simulated
  const glm::vec3 held = PlatformPosition();
  const glm::vec3 velocity = car->parentVelocity;
  EXPECT_NEAR(velocity.y, 2.0f, 1e-3f);
  for (int i = 0; i < 30; ++i) {
    Tick();
    ASSERT_TRUE(elevator->pause);
    ASSERT_EQ(PlatformPosition(), held);
    ASSERT_EQ(car->parentVelocity, velocity);
    ASSERT_TRUE(elevator->parented);
  }
  // The stopper lets go when the car leaves its zone.
  gate->transform().SetPosition({0, 40, 10});
  world->SyncTransforms();
  Tick();
  EXPECT_FALSE(elevator->pause);
  Tick();
  Tick();
  EXPECT_GT(PlatformPosition().y, held.y);
}

TEST_F(ElevatorWorld, ACarThatLeavesTheZoneIsReleasedAndThePlatformTravelsOnAlone) {
  Build();
  Frames(2);
  DropCar();
  for (int tick = 0; tick < 40; ++tick) Tick();
  ASSERT_TRUE(elevator->parented);
  // Knocked sideways off the platform.
  car->thisRigid->SetVelocity({25, 0, 0});
  int tick = 0;
  while (elevator->parented && tick++ < 30) Tick();
  ASSERT_FALSE(elevator->parented);
  EXPECT_TRUE(elevator->move);
  EXPECT_EQ(car->transform().Parent(), nullptr);
  EXPECT_EQ(car->parentVelocity, glm::vec3(0.0f));
  // Back inside before arrival: attached again.
  car->thisRigid->SetVelocity({0, 0, 0});
  car->transform().SetPosition(PlatformPosition() + glm::vec3(0, 0.4f, 0));
  Tick();
  Tick();
  EXPECT_TRUE(elevator->parented);
  EXPECT_EQ(car->transform().Parent(), &platform->transform());
}

TEST_F(ElevatorWorld, OnlyAVehicleStartsTheRide) {
  Build();
  Frames(2);
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({0, 2.0f, 10});
  crate->AddComponent<RigidBody>();
  crate->AddComponent<BoxCollider>();
  for (int tick = 0; tick < 60; ++tick) Tick();
  EXPECT_FALSE(elevator->move);
  EXPECT_FALSE(elevator->vehicle);
  EXPECT_EQ(PlatformPosition(), glm::vec3(0, 0, 10));
}

}  // namespace
}  // namespace voltrix::test

namespace voltrix::test {
namespace {

TEST_F(ElevatorWorld, StopperIgnoresAnythingButAVehicle) {
  Build();
  GameObject* gate = GameObject::Create("Gate");
  gate->SetLayer(kSensorLayer);
  gate->transform().SetPosition({0, 2, 30});
  BoxCollider* gateBox = gate->AddComponent<BoxCollider>();
  gateBox->isTrigger = true;
  gateBox->size = {4, 4, 4};
  gate->AddComponent<ElevatorStopper>()->elevator = elevator;
  GameObject* crate = GameObject::Create("Crate");
  crate->tag = "Body";
  crate->transform().SetPosition({0, 3, 30});
  crate->AddComponent<RigidBody>();
  crate->AddComponent<BoxCollider>();
  bool passed = false;
  for (int tick = 0; tick < 60; ++tick) {
    Tick();
    ASSERT_FALSE(elevator->pause) << "tick " << tick;
    passed = passed || crate->transform().Position().y < 1.0f;
  }
  EXPECT_TRUE(passed);  // it fell through the stopper's zone
}

}  // namespace
}  // namespace voltrix::test
