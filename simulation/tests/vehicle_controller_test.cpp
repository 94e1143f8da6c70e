// The vehicle controller: building a car from its model, the wheel step's forces and skid
// marks, and the body animation.
#include <cmath>

#include "car_fixture.h"

namespace voltrix::test {
namespace {

class VehicleController : public CarWorld {
 protected:
  // The forward velocity after one step of a car moving forward at `speed` on the floor, with
  // its controls as set and the platform moving at `platform`.
  float ForwardSpeedAfterStep(VehicleController2* car, float speed, glm::vec3 platform = {}) {
    car->SpawnVehicle();
    car->SetEnabled(false);
    car->parentVelocity = platform;
    world->SyncTransforms();
    car->thisRigid->SetVelocity({0, 0, speed});
    // The wheel step only adds forces; they change the velocity in the world step that follows.
    // Reading the velocity before Simulate would return `speed` unchanged.
    car->ControlUpdate();
    Physics::Simulate(*world, kStep);
    return car->thisRigid->Velocity().z;
  }
};

struct MeasureCase {
  float yaw;
  float offset;
  float expectedOffset;  // along world x, so a turned car measures its wheel's thickness
};

class WheelMeasure : public CarWorld, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(WheelMeasure, OffsetAndSizeComeFromTheWorldBoxOfTheFrontRightWheel) {
  const MeasureCase c = GetParam();
  VehicleController2* car = Car({3, 0, -2}, c.yaw, c.offset);
  car->SpawnVehicle();
  EXPECT_NEAR(car->wheelOffset, c.expectedOffset, 1e-5f);
  EXPECT_NEAR(car->wheelSize, kWheelSize, 1e-5f);
  // The wheel size of 0.7 plus 0.3 of suspension travel makes a ray 1.0 long. Later tests rely on
  // this length when they state compressions.
  EXPECT_NEAR(car->springLength, kWheelSize + 0.3f, 1e-5f);
}

// The front right mesh sits 0.1 toward the car's own +x. Unturned, that is +0.1 on world x; at 180
// degrees it becomes -0.1; at 90 degrees it lies along world z and leaves 0 on x. The last case
// has a mesh centred on its pivot.
INSTANTIATE_TEST_SUITE_P(SpawnRotations, WheelMeasure,
                         ::testing::Values(MeasureCase{0, 0.1f, 0.1f}, MeasureCase{180, 0.1f, -0.1f},
                                           MeasureCase{90, 0.1f, 0.0f}, MeasureCase{0, 0.0f, 0.0f}));

TEST_F(VehicleController, MountsSitAtTheWheelCentresHalfAWheelAboveThePivots) {
  VehicleController2* car = Car({0, 0, 0}, 0.0f, 0.1f);
  car->SpawnVehicle();
  ASSERT_EQ(car->wheelPositions.size(), 4u);
  ASSERT_EQ(car->wheels.size(), 4u);
  // These arrays follow the order in which the fixture adds its mounts, so one index means the
  // same corner for mounts, wheels, pivots and sides. The sign in `sides` turns the outward mesh
  // offset into a local x offset.
  const char* names[] = {"FR", "FL", "BR", "BL"};
  const glm::vec3 pivots[] = {{0.8f, 0.35f, 1.2f}, {-0.8f, 0.35f, 1.2f}, {0.8f, 0.35f, -1.2f}, {-0.8f, 0.35f, -1.2f}};
  const float sides[] = {1, -1, 1, -1};
  for (int i = 0; i < 4; ++i) {
    // For the front right wheel this gives (0.8 + 0.1, 0.35 + 0.35, 1.2) = (0.9, 0.7, 1.2). The
    // wheel's own pivot stays at 0.35, so it hangs half a wheel below its mount.
    const glm::vec3 mount = car->wheelPositions[static_cast<std::size_t>(i)]->LocalPosition();
    EXPECT_NEAR(mount.x, pivots[i].x + sides[i] * 0.1f, 1e-5f) << names[i];
    EXPECT_NEAR(mount.y, pivots[i].y + kWheelSize * 0.5f, 1e-5f) << names[i];
    EXPECT_NEAR(mount.z, pivots[i].z, 1e-5f) << names[i];
    Transform* wheel = car->wheels[static_cast<std::size_t>(i)].Get();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->gameObject().name, names[i]);
    EXPECT_EQ(wheel->Parent(), car->wheelPositions[static_cast<std::size_t>(i)].Get());
    EXPECT_NEAR(glm::distance(wheel->Position(), pivots[i]), 0.0f, 1e-5f);  // kept its place
  }
  EXPECT_EQ(car->previousCompressions.size(), 4u);
  EXPECT_EQ(car->lastSkids.size(), 4u);
}

TEST_F(VehicleController, CollisionPartHangsFromTheControllerAndBodyTiltsAlone) {
  VehicleController2* car = Car();
  car->SpawnVehicle();
  ASSERT_TRUE(car->currentCol);
  EXPECT_EQ(car->currentCol->transform().Parent(), &car->transform());
  ASSERT_TRUE(car->vehicleBody);
  // The tilted part is the spawned model itself. The collision part has been moved out of it to
  // the controller, and the wheels to their mounts, so tilting the model turns neither the
  // collision shape nor the ray origins.
  EXPECT_EQ(car->vehicleBody.Get(), &car->currentVehicle->transform());
  EXPECT_EQ(car->maxSpeed, kMaxSpeed);
  EXPECT_EQ(car->selectedType, static_cast<int>(VehicleType::sedan));
  EXPECT_TRUE(car->spawned);
}

TEST_F(VehicleController, CentreOfMassMovesInUnitsOfTheCollisionHeight) {
  VehicleController2* plain = Car({0, 0, 0});
  plain->SpawnVehicle();
  // The unshifted centre is not zero, because the collision box is centred 0.8 above the car's
  // origin. Only the difference between the two cars shows the shift, and since they stand apart
  // along x alone, y and z compare directly.
  const glm::vec3 base = plain->thisRigid->CenterOfMass();
  VehicleController2* shifted = Car({10, 0, 0});
  shifted->centerOfMass = {0, -0.5f, 0.25f};
  shifted->SpawnVehicle();
  const glm::vec3 moved = shifted->thisRigid->CenterOfMass();
  EXPECT_NEAR(moved.y - base.y, -0.5f * 0.8f, 1e-4f);  // the collision box is 0.8 high
  EXPECT_NEAR(moved.z - base.z, 0.25f * 0.8f, 1e-4f);
}

TEST_F(VehicleController, InTheAirNoForceActsAndTheWheelsHangAtTheEndOfTheirTravel) {
  Floor();
  VehicleController2* car = Car({0, 30, 0});
  car->SpawnVehicle();
  // Full throttle is set on purpose: a drive force applied without ground contact would show up in
  // the z velocity checked below.
  car->throttle = 1.0f;
  // The indices start at valid values so that the reset to -1 on a missed ray can be seen; the
  // rays are 1.0 long and the floor is 30 below the car.
  car->lastSkids = {3, 4, 5, 6};
  car->SetEnabled(false);  // only the wheel step
  world->SyncTransforms();
  car->ControlUpdate();
  Physics::Simulate(*world, kStep);
  // Gravity alone: one step of free fall, nothing sideways or turning.
  EXPECT_NEAR(car->thisRigid->Velocity().y, -9.81f * kStep, 1e-4f);
  EXPECT_EQ(car->thisRigid->Velocity().z, 0.0f);
  EXPECT_EQ(glm::length(car->thisRigid->AngularVelocity()), 0.0f);
  EXPECT_FALSE(car->grounded);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(car->lastSkids[static_cast<std::size_t>(i)], -1);
    EXPECT_EQ(car->previousCompressions[static_cast<std::size_t>(i)], 0.0f);
    // The spring length of 1.0 less half of the 0.7 wheel puts the centre 0.65 below the mount.
    EXPECT_NEAR(car->wheels[static_cast<std::size_t>(i)]->LocalPosition().y,
                -(car->springLength - kWheelSize * 0.5f), 1e-5f);
  }
  EXPECT_EQ(car->averageSpringForce, 0.0f);
  EXPECT_EQ(car->averageSkid, 0.0f);
}

TEST_F(VehicleController, ResterOnFlatGroundIsCarriedBySpringsWithoutSlipOrMarks) {
  Floor();
  VehicleController2* car = Car();
  car->SpawnVehicle();
  world->SyncTransforms();
  car->ControlUpdate();
  EXPECT_TRUE(car->grounded);
  // The mount is 0.7 above the floor: each ray is 1.0 long, so 0.3 of it is compressed.
  for (float c : car->previousCompressions) EXPECT_NEAR(c, 0.3f, 1e-5f);
  // Despite its name the value is not in newtons. The ray is 1.0 long, so the compression and its
  // share of the ray are the same number, 0.3, and all four wheels have it.
  EXPECT_NEAR(car->averageSpringForce, 0.3f, 1e-5f);
  EXPECT_EQ(car->averageSkid, 0.0f);
  EXPECT_EQ(marks->SectionCount(), 0);
  // The wheels stand on the floor: centre half a wheel above it.
  for (const Handle<Transform>& wheel : car->wheels) EXPECT_NEAR(wheel->Position().y, kWheelSize * 0.5f, 1e-5f);
}

TEST_F(VehicleController, SidewaysSlideLaysMarksWithOpacityOfSlipOverMaxSkidVelocity) {
  const struct {
    float speed;
    float opacity;
  } cases[] = {{5.0f, 5.0f / 8.0f}, {12.0f, 1.0f}};
  float x = 0.0f;
  for (const auto& c : cases) {
    Floor({x, 0, 0}, 10.0f);
    VehicleController2* car = Car({x, 0, 0});
    // The floors are 10 across and their centres 20 apart, so each car stands on ground of its own
    // and does not meet the car of the case before.
    x += 20.0f;
    car->SpawnVehicle();
    world->SyncTransforms();
    // The count must be read after Car(), because each call makes a new mark creator and points
    // `marks` at it. A count taken earlier would belong to another creator.
    const int before = marks->SectionCount();
    car->thisRigid->SetVelocity({c.speed, 0, 0});
    car->ControlUpdate();
    ASSERT_EQ(marks->SectionCount(), before + 4) << c.speed;
    for (int i = 0; i < 4; ++i) {
      const int index = car->lastSkids[static_cast<std::size_t>(i)];
      ASSERT_GE(index, 0);
      EXPECT_NEAR(marks->Section(index).opacity, c.opacity, 1e-5f) << c.speed;
    }
    EXPECT_NEAR(car->averageSkid, c.opacity, 1e-5f);
  }
}

TEST_F(VehicleController, EachWheelContinuesItsOwnStripWhileItSlides) {
  Floor();
  VehicleController2* car = Car();
  car->centerOfMass = {0, -0.6f, 0};  // low, as the catalogue's cars: no wheel lifts
  car->SpawnVehicle();
  car->SetEnabled(false);
  world->SyncTransforms();
  // Friction takes roughly 0.4 units per second off the slide in each step, so after the five
  // steps below it is still near 4. That stays above the 2.5 needed for a mark; a much slower
  // start would let the strip break.
  car->thisRigid->SetVelocity({6, 0, 0});
  car->ControlUpdate();
  std::array<int, 4> previous = car->lastSkids;
  for (int step = 0; step < 5; ++step) {
    Step(*car);
    for (std::size_t w = 0; w < 4; ++w) {
      const int index = car->lastSkids[w];
      ASSERT_GE(index, 0) << "wheel " << w;
      // Each new section has to point back to the section the same wheel laid one step earlier.
      // Comparing wheel by wheel catches strips that get joined across wheels, which a check of
      // the section count would miss.
      EXPECT_EQ(marks->Section(index).lastIndex, previous[w]) << "wheel " << w;
      EXPECT_TRUE(marks->IsLinked(index));
    }
    previous = car->lastSkids;
  }
}

TEST_F(VehicleController, NoMarksOnAMovingBody) {
  Floor({0, 0, 0}, 10.0f, true);
  VehicleController2* car = Car();
  car->SpawnVehicle();
  // Here the old indices must be dropped, unlike on the single ray-cast wheel, which keeps its
  // index over a moving collider. The slide of 6 would lay marks on still ground, so their absence
  // comes from the floor's rigid body.
  car->lastSkids = {7, 7, 7, 7};
  world->SyncTransforms();
  car->thisRigid->SetVelocity({6, 0, 0});
  car->ControlUpdate();
  EXPECT_TRUE(car->grounded);
  EXPECT_EQ(marks->SectionCount(), 0);
  for (int skid : car->lastSkids) EXPECT_EQ(skid, -1);
  EXPECT_EQ(car->averageSkid, 0.0f);
}

TEST_F(VehicleController, OneWheelFullySkiddingMakesAQuarterAverage) {
  // Only the front right wheel stands on still ground; the others stand on a moving body.
  Floor({0, 0, 0}, 40.0f, true);
  GameObject* patch = GameObject::Create("Patch");
  // The patch lies under the front right wheel at (0.8, 1.2) and 0.001 above the moving floor, so
  // that wheel's ray meets it first. At 0.5 across it does not reach the other wheels, and it has
  // no rigid body, so it counts as still ground.
  patch->transform().SetPosition({0.8f, 0.001f, 1.2f});
  patch->AddComponent<MeshCollider>()->sharedMesh = std::make_shared<const Mesh>(PlaneMesh({0.5f, 0.5f}));
  VehicleController2* car = Car();
  car->SpawnVehicle();
  world->SyncTransforms();
  car->thisRigid->SetVelocity({20, 0, 0});
  car->ControlUpdate();
  EXPECT_GE(car->lastSkids[0], 0);
  EXPECT_EQ(car->lastSkids[1], -1);
  EXPECT_NEAR(marks->Section(car->lastSkids[0]).opacity, 1.0f, 1e-6f);
  // The wheels without marks count as zero: slip 20 / 8 is clamped to 1, and (1 + 0 + 0 + 0) / 4 =
  // 0.25.
  EXPECT_FLOAT_EQ(car->averageSkid, 0.25f);
}

TEST_F(VehicleController, HardBrakingLaysMarksFromTheChassisSpeed) {
  const struct {
    float brake;
    float speed;
    // The first two cases differ only in the brake and show that 0.75 itself lays no mark but 0.76
    // does. The second and third differ only in speed and show that 0.9 is too slow. The cars move
    // straight ahead, so no sideways slip can cause the marks.
    bool marks;
  } cases[] = {{0.75f, 4.0f, false}, {0.76f, 4.0f, true}, {0.76f, 0.9f, false}, {1.0f, 12.0f, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    Floor({x, 0, 0}, 10.0f);
    VehicleController2* car = Car({x, 0, 0});
    x += 20.0f;
    car->SpawnVehicle();
    world->SyncTransforms();
    car->brake = c.brake;
    car->thisRigid->SetVelocity({0, 0, c.speed});
    const int before = marks->SectionCount();
    car->ControlUpdate();
    EXPECT_EQ(marks->SectionCount() - before, c.marks ? 4 : 0) << c.brake << " at " << c.speed;
    if (c.marks) {
      // The opacity follows the speed of the whole body, as there is no slip to measure: 4 / 8 =
      // 0.5, and 12 / 8 is clamped to 1.
      EXPECT_NEAR(car->averageSkid, std::min(c.speed / 8.0f, 1.0f), 1e-5f) << c.brake << " at " << c.speed;
    }
  }
}

TEST_F(VehicleController, ThrottleDrivesOnlyWhileMagnitudeIsBelowMaxSpeed) {
  const struct {
    float speed;
    glm::vec3 platform;
    bool drives;
  } cases[] = {{kMaxSpeed - 1.0f, {}, true},
               {kMaxSpeed + 0.5f, {}, false},
               {kMaxSpeed, {}, false},
               // On a platform moving at 5 the car is only 5.5 faster than it.
               {kMaxSpeed + 0.5f, {0, 0, 5}, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    Floor({x, 0, 0}, 10.0f);
    VehicleController2* idle = Car({x, 0, 0});
    Floor({x + 20, 0, 0}, 10.0f);
    VehicleController2* driven = Car({x + 20, 0, 0});
    driven->throttle = 1.0f;
    x += 40.0f;
    // Both cars share one world, and each call steps it once. The idle car's speed is therefore
    // read before the second call moves that car again.
    const float coasting = ForwardSpeedAfterStep(idle, c.speed, c.platform);
    const float pushed = ForwardSpeedAfterStep(driven, c.speed, c.platform);
    if (c.drives) {
      // Taking the coasting speed away leaves the drive alone: four wheels at 1000 N each on 1000
      // kg for 0.02 s add 0.08 units per second.
      EXPECT_NEAR(pushed - coasting, 4 * 1000.0f / 1000.0f * kStep, 1e-3f) << c.speed;
    } else {
      EXPECT_EQ(pushed, coasting) << c.speed;
    }
  }
}

TEST_F(VehicleController, FullStopForceAddsToTheBrakeOnlyBelowItsThreshold) {
  const struct {
    float speed;
    bool fullStop;
  } cases[] = {{1.5f, true}, {1.99f, true}, {2.5f, false}, {6.0f, false}};
  float x = 0.0f;
  for (const auto& c : cases) {
    Floor({x, 0, 0}, 10.0f);
    VehicleController2* plain = Car({x, 0, 0});
    // This car keeps the ordinary brake but has no full-stop force, so the difference between the
    // two cars is that force alone.
    plain->fullStopForce = 0.0f;
    plain->brake = 1.0f;
    Floor({x + 20, 0, 0}, 10.0f);
    VehicleController2* holding = Car({x + 20, 0, 0});
    holding->brake = 1.0f;
    x += 40.0f;
    const float braked = ForwardSpeedAfterStep(plain, c.speed);
    const float held = ForwardSpeedAfterStep(holding, c.speed);
    EXPECT_LT(braked, c.speed) << c.speed;  // the brake alone slows the car
    if (c.fullStop) {
      // The force grows with the speed. At 1.5 the four wheels add 4 × 1500 × 1.5 = 9000 N, which
      // takes a further 0.18 units per second off 1000 kg in one step.
      EXPECT_NEAR(braked - held, 4 * 1500.0f * c.speed / 1000.0f * kStep, 2e-3f) << c.speed;
    } else {
      EXPECT_EQ(braked, held) << c.speed;
    }
  }
}

TEST_F(VehicleController, SidewaysFrictionFollowsTheCurveAndWeakensWithCompression) {
  Floor();
  VehicleController2* car = Car();
  car->SpawnVehicle();
  car->SetEnabled(false);
  world->SyncTransforms();
  // A slip of 1 lies halfway between the curve's keys (0, 5000) and (2, 2000), hence the 3500 used
  // below. The speed left after one step is 1 - 0.196 = 0.804.
  car->thisRigid->SetVelocity({1, 0, 0});
  car->ControlUpdate();
  Physics::Simulate(*world, kStep);
  // Per wheel: 1 unit/s of slip × curve(1) = 3500 × friction −1 × (1 − 0.3 compressed).
  EXPECT_NEAR(car->thisRigid->Velocity().x, 1.0f - 4 * 3500.0f * 0.7f / 1000.0f * kStep, 1e-4f);
}

TEST_F(VehicleController, FrictionSleepsWhileTheSquaredContactSpeedIsAtMostTheSetting) {
  const struct {
    float speed;
    bool grips;
  } cases[] = {{0.15f, false}, {0.19f, false}, {0.21f, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    Floor({x, 0, 0}, 10.0f);
    VehicleController2* car = Car({x, 0, 0});
    x += 20.0f;
    car->frictionSleepVelocity = 0.04f;  // compared with speed², so 0.2 units per second
    car->SpawnVehicle();
    car->SetEnabled(false);
    world->SyncTransforms();
    car->thisRigid->SetVelocity({c.speed, 0, 0});
    car->ControlUpdate();
    Physics::Simulate(*world, kStep);
    if (c.grips) {
      // With friction awake the car loses about a quarter of its speed in this single step, so the
      // 5 percent bound is not a close one.
      EXPECT_LT(car->thisRigid->Velocity().x, c.speed * 0.95f) << c.speed;
    } else {
      EXPECT_NEAR(car->thisRigid->Velocity().x, c.speed, 1e-6f) << c.speed;
    }
  }
}

TEST_F(VehicleController, SteeringTurnsOnlyTheFrontMounts) {
  Floor();
  VehicleController2* car = Car();
  car->SpawnVehicle();
  // Half of the 30 degrees in the fixture's stats, to the negative side, gives the -15 expected of
  // mounts 0 and 1, which are the front pair.
  car->steering = -0.5f;
  world->SyncTransforms();
  car->ControlUpdate();
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 forward = car->wheelPositions[static_cast<std::size_t>(i)]->Forward();
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    EXPECT_NEAR(yaw, i < 2 ? -15.0f : 0.0f, 1e-3f) << i;
  }
}

TEST_F(VehicleController, WheelsSpinByTheirForwardSpeedPerStep) {
  Floor();
  VehicleController2* car = Car();
  car->SpawnVehicle();
  world->SyncTransforms();
  car->thisRigid->SetVelocity({0, 0, 2});
  car->ControlUpdate();
  // 0.7 × 3.14 × 0.5 × 2 degrees about the wheel's own x axis.
  const glm::quat spin = car->wheels[2]->LocalRotation();
  // This comes to about 2.2 degrees. The step length does not enter the product, so the turn is
  // per step and not per second: a different step rate would change how fast the wheels appear to
  // roll.
  EXPECT_NEAR(glm::degrees(glm::angle(spin)), 0.7f * 3.14f * 0.5f * 2.0f, 1e-3f);
  EXPECT_NEAR(std::abs(glm::axis(spin).x), 1.0f, 1e-4f);
}

// Body animation: with a tilt speed that makes the factor 1, the tilt is the pitch target.
class BodyTilt : public CarWorld {
 protected:
  VehicleController2* Moving(float speed, float throttle, float brake) {
    VehicleController2* car = Car({x, 0, 0});
    x += 10.0f;
    car->bodyTiltSpeed = 1.0f / kStep;
    car->bodyBrakeRotate = 2.0f;
    car->SpawnVehicle();
    // No wheel step has run here, so the contact state is set by hand for the body animation.
    car->grounded = true;
    car->throttle = throttle;
    car->brake = brake;
    // FixedUpdate takes the speed from the change of position since `lastPos`. Placing that point
    // `speed` × 0.02 behind the car imitates the motion without moving the body; at 5 units per
    // second it is 0.1 behind.
    car->lastPos = car->transform().Position() - glm::vec3(0, 0, speed * kStep);
    car->FixedUpdate();
    return car;
  }
  float x = 0.0f;
};

TEST_F(BodyTilt, ThrottlePitchFallsFromOneAtRestThroughZeroAtMaxSpeed) {
  EXPECT_NEAR(Moving(0.0f, 1.0f, 0.0f)->bodyTilt, 1.0f, 1e-5f);
  EXPECT_NEAR(Moving(kMaxSpeed, 1.0f, 0.0f)->bodyTilt, 0.0f, 1e-4f);
  // The pitch follows 1 - speed / maxSpeed without a floor at zero: at 15 with a limit of 10 it is
  // -0.5.
  EXPECT_LT(Moving(kMaxSpeed * 1.5f, 1.0f, 0.0f)->bodyTilt, -0.4f);
}

TEST_F(BodyTilt, BrakeEntersThePitchSquaredAndNotBelowWalkingPace) {
  const float full = Moving(5.0f, 0.0f, 1.0f)->bodyTilt;
  const float half = Moving(5.0f, 0.0f, 0.5f)->bodyTilt;
  // Braking pitches the opposite way to throttle: 2 × 1² × 5 gives -10, and half the brake gives a
  // quarter of that, -2.5.
  EXPECT_NEAR(full, -(2.0f * 1.0f * 1.0f * 5.0f), 1e-3f);
  EXPECT_NEAR(half, full * 0.25f, 1e-4f);
  EXPECT_EQ(Moving(0.15f, 0.0f, 1.0f)->bodyTilt, 0.0f);
}

TEST_F(BodyTilt, OnlyTheVisibleBodyTurns) {
  VehicleController2* car = Car();
  car->bodyThrottleRotate = -4.0f;
  car->bodySteerRotate = 1.0f;
  car->bodyTiltSpeed = 1.0f / kStep;
  car->SpawnVehicle();
  car->grounded = true;
  car->throttle = 1.0f;
  car->lastPos = car->transform().Position() - glm::vec3(0.5f * kStep, 0, 0);
  const glm::vec3 colBefore = car->currentCol->transform().Position();
  car->FixedUpdate();
  const glm::vec3 euler = car->vehicleBody->LocalEulerAngles();
  // The pitch target is 1 - 0.5 / 10 = 0.95, and times -4 it is -3.8 degrees. Euler angles are
  // read back in the range from 0 to 360, so it appears as 356.2.
  EXPECT_NEAR(euler.x, 360.0f - 4.0f * (1.0f - 0.5f / kMaxSpeed), 1e-2f);
  EXPECT_NEAR(euler.z, 0.5f, 1e-3f);
  EXPECT_EQ(car->currentCol->transform().Position(), colBefore);
  EXPECT_EQ(car->wheelPositions[0]->LocalRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(VehicleController, CopiesSpawnTheVehicleSelectedOnTheTemplate) {
  VehicleController2* base = Car({0, 0, 0});
  // The entry is copied by value before it is changed, so the first vehicle stays a sedan and the
  // two types tell which entry was spawned.
  VehicleData second = base->vehicles[0];
  second.name = "Other";
  second.type = VehicleType::van;
  base->vehicles.push_back(second);
  base->selectedVehicle = 1;
  GameObject* copy = Instantiate(base->gameObject(), glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  VehicleController2* car = copy->GetComponent<VehicleController2>();
  car->SpawnVehicle();
  EXPECT_EQ(car->selectedType, static_cast<int>(VehicleType::van));
  EXPECT_TRUE(car->spawned);
  EXPECT_FALSE(base->spawned);
  // The copy's mount references must lead to its own children. If they still led to the template's
  // mounts, the copy's wheels would be attached to another car.
  EXPECT_EQ(car->wheelPositions[0]->gameObject().transform().Parent(), &copy->transform());
}

}  // namespace
}  // namespace voltrix::test
