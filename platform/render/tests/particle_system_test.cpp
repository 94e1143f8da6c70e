/*
 * Tests the particle simulation without drawing it. Particles come from direct Emit calls, from a
 * burst or from a rate over time, and time moves on either through Simulate or through engine
 * frames run by a headless driver. Most tests use one emitter whose automatic start is off, so
 * they control exactly when particles appear. The closing test compares two separate runs with the
 * same seed.
 */
#include "platform/render/particle_system.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

class Particles : public test::EngineFixture {
 protected:
  Particles() {
    emitter = GameObject::Create("Sparks");
    // Turned so its up axis points along +x.
    emitter->transform().SetPosition({1, 2, 3});
    emitter->transform().SetRotation(QuatFromEuler({0, 0, -90}));
    system = emitter->AddComponent<ParticleSystem>();
    // With automatic start off, nothing is emitted until a test calls Emit or Play or switches
    // this back on.
    system->playOnEnable = false;
    system->startSpeed = {2, 4};
    system->startSize = {0.1f, 0.3f};
    system->startLifetime = {0.5f, 1.0f};
    system->startColor = {{1, 0, 0, 1}, {1, 1, 0, 1}};
    system->coneAngle = 20;
  }
  GameObject* emitter = nullptr;
  ParticleSystem* system = nullptr;
  // Steps the engine at 50 frames per second, so each frame advances 0.02 seconds.
  HeadlessDriver driver{engine, 50.0f};
};

TEST_F(Particles, EmittedParticlesDrawTheirStartValuesFromTheRanges) {
  system->Emit(300);
  ASSERT_EQ(system->ParticleCount(), 300u);
  const glm::vec3 up = emitter->transform().Up();
  ASSERT_NEAR(up.x, 1, 1e-5f);
  const float cosCone = std::cos(glm::radians(20.0f));
  float minSpeed = 100, maxSpeed = 0;
  for (const Particle& p : system->Particles()) {
    EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
    const float speed = glm::length(p.velocity);
    minSpeed = std::min(minSpeed, speed);
    maxSpeed = std::max(maxSpeed, speed);
    // The dot product of two unit vectors is the cosine of their angle. The cone angle is measured
    // from the axis, so no particle may fall below cos 20 = 0.94.
    EXPECT_GE(glm::dot(p.velocity / speed, up), cosCone - 1e-5f);
    EXPECT_TRUE(p.startSize >= 0.1f && p.startSize <= 0.3f) << p.startSize;
    EXPECT_TRUE(p.lifetime >= 0.5f && p.lifetime <= 1.0f) << p.lifetime;
    EXPECT_EQ(p.startColor.r, 1.0f);
    EXPECT_TRUE(p.startColor.g >= 0 && p.startColor.g <= 1);
  }
  EXPECT_GE(minSpeed, 2.0f);
  EXPECT_LE(maxSpeed, 4.0f);
  // The draws spread over the range rather than sticking to one value.
  EXPECT_LT(minSpeed, 2.2f);
  EXPECT_GT(maxSpeed, 3.8f);
}

TEST_F(Particles, ASprayOfOneHundredEightyDegreesGoesEveryWay) {
  // Measured from the axis, 180 degrees covers the full sphere, so roughly 200 of 400 should point
  // away from up. The limits are wide to allow for chance.
  system->coneAngle = 180;
  system->Emit(400);
  int against = 0;
  for (const Particle& p : system->Particles())
    if (glm::dot(p.velocity, emitter->transform().Up()) < 0) ++against;
  EXPECT_GT(against, 100);
  EXPECT_LT(against, 300);
}

TEST_F(Particles, EmissionStopsAtMaxParticles) {
  system->maxParticles = 50;
  // The limit cuts the request short: 50 are made and the other 30 are dropped.
  system->Emit(80);
  EXPECT_EQ(system->ParticleCount(), 50u);
}

TEST_F(Particles, ParticlesMoveFallAndDieAtTheEndOfTheirLives) {
  system->gravityModifier = 1;
  system->Emit(1);
  const Particle before = system->Particles()[0];
  system->Simulate(0.1f);
  const Particle after = system->Particles()[0];
  // Gravity of 9.81 over 0.1 seconds takes 0.981 off the vertical speed. The position then moves
  // by the new velocity, not the old one, so the update order matters.
  EXPECT_NEAR(after.velocity.y, before.velocity.y - 0.981f, 1e-4f);
  EXPECT_NEAR(after.position.x, before.position.x + after.velocity.x * 0.1f, 1e-5f);
  system->Emit(20);
  // Particles from the second Emit are now 0.95 old, so those with longer lives may remain.
  // Another 0.1 brings them to 1.05, past the longest lifetime of 1.
  system->Simulate(0.95f);
  for (const Particle& p : system->Particles()) EXPECT_LT(p.age, p.lifetime);
  system->Simulate(0.1f);
  EXPECT_EQ(system->ParticleCount(), 0u);
  EXPECT_FALSE(system->IsAlive());
}

TEST_F(Particles, ColourFadesAndSizeGrowsOverALife) {
  system->endAlpha = 0.0f;
  system->endSize = 3.0f;
  Particle p;
  p.startColor = {1, 1, 1, 0.8f};
  p.startSize = 2;
  p.lifetime = 2;
  // Halfway through its life the end factors are half applied: alpha is 0.8 * 0.5 = 0.4 and size
  // is 2 * 2 = 4, since the factor has gone from 1 toward 3.
  p.age = 1;
  EXPECT_NEAR(system->ColorOf(p).a, 0.4f, 1e-6f);
  EXPECT_NEAR(system->SizeOf(p), 4.0f, 1e-6f);
}

TEST_F(Particles, BurstPlaysWhenStartedAndAgainWhenReactivated) {
  system->playOnEnable = true;
  system->burstCount = 25;
  system->startLifetime = {5, 5};
  // Set up after AddComponent: the burst still uses these settings.
  driver.RunFrames(1);
  EXPECT_EQ(system->ParticleCount(), 25u);
  emitter->SetActive(false);
  // Emptying the system first means the 25 counted next can come only from a new burst. That burst
  // happens on activation, before another frame runs.
  system->Clear();
  emitter->SetActive(true);
  EXPECT_EQ(system->ParticleCount(), 25u);
}

TEST_F(Particles, RateEmitsOverGameTimeUntilTheDurationEnds) {
  // 20 per second for one second gives about 20, although two seconds are run. The long lifetime
  // keeps all of them alive to be counted, and one either way allows for frame boundaries.
  system->rateOverTime = 20;
  system->duration = 1.0f;
  system->startLifetime = {10, 10};
  system->Play();
  driver.RunFrames(100);  // two seconds
  EXPECT_NEAR(static_cast<int>(system->ParticleCount()), 20, 1);
  EXPECT_FALSE(system->IsPlaying());
}

TEST_F(Particles, StoppingKeepsTheLiveParticles) {
  system->rateOverTime = 100;
  system->startLifetime = {10, 10};
  system->Play();
  driver.RunFrames(10);
  const std::size_t alive = system->ParticleCount();
  system->Stop();
  driver.RunFrames(10);
  // Lifetimes of 10 seconds outlast the run, so an equal count means Stop ended emission without
  // removing anything.
  EXPECT_EQ(system->ParticleCount(), alive);
  EXPECT_TRUE(system->IsAlive());
}

// Each call has its own engine and returns plain velocity values, so the result stays usable after
// that engine is gone.
std::vector<glm::vec3> Spray() {
  Engine engine;
  GameObject* o = GameObject::Create("Dust");
  auto* system = o->AddComponent<ParticleSystem>();
  system->playOnEnable = false;
  system->seed = 42;
  system->Emit(10);
  std::vector<glm::vec3> velocities;
  for (const Particle& p : system->Particles()) velocities.push_back(p.velocity);
  return velocities;
}

TEST(ParticleSeed, TheSameSceneSpraysTheSameWayEveryRun) { EXPECT_EQ(Spray(), Spray()); }

}  // namespace
}  // namespace voltrix
