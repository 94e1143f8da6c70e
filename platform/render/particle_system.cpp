/*
 * Simulates particles on the CPU and decides when new ones appear. Play resets the clock and emits
 * the burst; each Update then calls Simulate, which ages and moves the live particles, removes the
 * expired ones and emits what the rate has earned since the last step. Emit draws its random
 * values from a generator held in the component, which Awake seeds, so a pattern depends on the
 * seed, the creation order and the sequence of draws.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace voltrix {

// The play state, startedOnce and the generator keep their defaults, so a copy waits for its own
// Start and is seeded by its own Awake.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      playOnEnable(other.playOnEnable),
      burstCount(other.burstCount),
      rateOverTime(other.rateOverTime),
      duration(other.duration),
      maxParticles(other.maxParticles),
      startSpeed(other.startSpeed),
      startSize(other.startSize),
      startLifetime(other.startLifetime),
      startColor(other.startColor),
      coneAngle(other.coneAngle),
      shapeRadius(other.shapeRadius),
      gravityModifier(other.gravityModifier),
      drag(other.drag),
      endSize(other.endSize),
      endAlpha(other.endAlpha),
      blend(other.blend),
      seed(other.seed) {}

void ParticleSystem::Awake() {
  // PCG32 (O'Neill): small, fast and the same on every standard library. The creation order
  // keeps copies of one effect from spraying identical patterns.
  rngIncrement = (static_cast<std::uint64_t>(gameObject().CreationOrder()) << 1u) | 1u;
  // The increment above must be odd for the generator to reach its full period. Stepping once
  // before and once after adding the seed mixes it into the state before the first real draw.
  rngState = 0;
  NextUnit();
  rngState += seed;
  NextUnit();
}

float ParticleSystem::NextUnit() {
  const std::uint64_t old = rngState;
  rngState = old * 6364136223846793005ULL + rngIncrement;
  const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  const std::uint32_t value = (shifted >> rot) | (shifted << ((32u - rot) & 31u));
  // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, just below
  // 1. Using all 32 bits could round up to 1.
  return static_cast<float>(value >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::OnEnable() {
  // Before the first Start this does nothing, which keeps the burst from being emitted twice.
  if (playOnEnable && startedOnce) Play();
}

void ParticleSystem::Start() {
  startedOnce = true;
  if (playOnEnable) Play();
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Play() {
  playing = true;
  playTime = 0.0f;
  emitCarry = 0.0f;
  Emit(burstCount);
}

void ParticleSystem::Stop() { playing = false; }

void ParticleSystem::Clear() { particles.clear(); }

void ParticleSystem::Emit(int count) {
  const Transform& t = transform();
  const glm::vec3 origin = t.Position();
  const glm::quat rotation = t.Rotation();
  // With 180 degrees the cosine is -1 and directions cover the whole sphere; with 30 it is about
  // 0.866 and cosTheta stays between that and 1.
  const float cosCone = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
  for (int i = 0; i < count && static_cast<int>(particles.size()) < maxParticles; ++i) {
    // Directions spread evenly over the cone's cap around the local up axis.
    const float cosTheta = 1.0f - (1.0f - cosCone) * NextUnit();
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * std::numbers::pi_v<float> * NextUnit();
    const glm::vec3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    const glm::vec3 direction = rotation * local;
    Particle p;
    // Within the ball: a radius by the cube root keeps the density even.
    p.position = origin + direction * (shapeRadius * std::cbrt(NextUnit()));
    p.velocity = direction * Draw(startSpeed);
    p.startSize = Draw(startSize);
    // The floor keeps ColorOf and SizeOf from dividing by zero.
    p.lifetime = std::max(Draw(startLifetime), 1e-3f);
    const float mix = NextUnit();
    p.startColor = startColor.min + (startColor.max - startColor.min) * mix;
    particles.push_back(p);
  }
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  glm::vec4 c = p.startColor;
  // At age 0.5 of a lifetime of 2, life is 0.25, so an endAlpha of 0 leaves 75% of the starting
  // alpha.
  c.a *= 1.0f + (endAlpha - 1.0f) * life;
  return c;
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.startSize * (1.0f + (endSize - 1.0f) * life);
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0.0f) return;
  const glm::vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
  // Clamped at 0 so strong drag stops a particle instead of reversing it: drag 20 over 0.1 s would
  // give -1.
  const float keep = std::max(0.0f, 1.0f - drag * seconds);
  for (Particle& p : particles) {
    p.age += seconds;
    p.velocity = (p.velocity + gravity * seconds) * keep;
    p.position += p.velocity * seconds;
  }
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing) return;
  playTime += seconds;
  float emitting = seconds;
  if (duration > 0.0f && playTime >= duration) {
    // Only the part of the step before the end counts: with duration 1, a 0.05 s step that reaches
    // 1.03 emits for 0.02 s.
    emitting -= playTime - duration;
    playing = false;
  }
  // The fraction is carried over, so low rates still emit: 30 per second at 0.02 s earns 0.6 a
  // step, giving 0, then 1 with 0.2 left.
  emitCarry += rateOverTime * std::max(emitting, 0.0f);
  const int due = static_cast<int>(emitCarry);
  emitCarry -= static_cast<float>(due);
  Emit(due);
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  Field(v, "playOnEnable", playOnEnable);
  Field(v, "burstCount", burstCount);
  Field(v, "rateOverTime", rateOverTime);
  Field(v, "duration", duration);
  Field(v, "maxParticles", maxParticles);
  Field(v, "coneAngle", coneAngle);
  Field(v, "shapeRadius", shapeRadius);
  Field(v, "gravityModifier", gravityModifier);
  Field(v, "drag", drag);
  Field(v, "endSize", endSize);
  Field(v, "endAlpha", endAlpha);
}

}  // namespace voltrix
