#pragma once
// Particle systems: camera-facing billboards for explosions, sparks and dust, simulated on the
// frame loop in game time (never part of the physics).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

/// A value drawn evenly between `min` and `max` for each particle.
struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;
};

/// A colour drawn for each particle on the line between `min` and `max` (RGBA 0..1).
struct ColorRange {
  glm::vec4 min{1.0f};
  glm::vec4 max{1.0f};
};

/// One live particle, in world space.
struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};  ///< units per second
  glm::vec4 startColor{1.0f};
  float startSize = 1.0f;  ///< world units across
  float age = 0.0f;        ///< seconds lived
  float lifetime = 1.0f;   ///< seconds it lives in all
};

/// How particles mix with what lies behind them.
enum class ParticleBlend {
  Alpha,     ///< dust and smoke
  Additive,  ///< sparks, fire, glow
};

/// Emits and moves particles from its object's position, spraying around the object's up axis.
class ParticleSystem final : public Component {
 public:
  VOLTRIX_COMPONENT(ParticleSystem)
  ParticleSystem() = default;
  /// Copies take the settings, not the live particles.
  ParticleSystem(const ParticleSystem& other);

  /// Starts playing when the component first starts and whenever it is enabled again later (an
  /// effect object that is activated). The first start waits for Start so the settings made
  /// right after AddComponent apply.
  bool playOnEnable = true;
  /// Particles emitted at once when it starts playing.
  int burstCount = 0;
  /// Particles per second of game time while playing.
  float rateOverTime = 0.0f;
  /// Seconds of game time the rate emission lasts; 0 or less: until stopped.
  float duration = 0.0f;
  /// Most particles alive at once; further emission is dropped.
  int maxParticles = 1000;

  FloatRange startSpeed{1.0f, 5.0f};     ///< units per second
  FloatRange startSize{0.1f, 0.3f};      ///< world units across
  FloatRange startLifetime{0.5f, 1.5f};  ///< seconds
  ColorRange startColor;
  /// Spray half-angle around the object's up axis, degrees; 180 sprays all round.
  float coneAngle = 30.0f;
  /// Particles start anywhere within a ball of this radius, world units.
  float shapeRadius = 0.0f;

  /// Multiple of world gravity (9.81 units/s² downward).
  float gravityModifier = 0.0f;
  /// Share of its speed a particle loses per second.
  float drag = 0.0f;
  /// Size at the end of life as a multiple of the start size.
  float endSize = 1.0f;
  /// Alpha at the end of life as a multiple of the start alpha.
  float endAlpha = 0.0f;
  ParticleBlend blend = ParticleBlend::Alpha;
  /// Seed of the particle variation; each system also mixes in its object's creation order.
  std::uint32_t seed = 1;

  /// Starts playing: emits the burst now and the rate from now on.
  void Play();
  /// Stops emitting; live particles finish their lives.
  void Stop();
  /// Removes every live particle.
  void Clear();
  /// Emits `count` particles at once (sparks at a contact), as far as `maxParticles` allows.
  void Emit(int count);
  bool IsPlaying() const { return playing; }
  /// Playing, or particles still alive.
  bool IsAlive() const { return playing || !particles.empty(); }
  std::size_t ParticleCount() const { return particles.size(); }
  const std::vector<Particle>& Particles() const { return particles; }
  /// A particle's colour and size at its age.
  glm::vec4 ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  /// Advances the particles and the emission by `seconds` (Update does it with the frame time).
  void Simulate(float seconds);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  float NextUnit();  // in [0, 1)
  float Draw(const FloatRange& range) { return range.min + (range.max - range.min) * NextUnit(); }

  std::vector<Particle> particles;
  bool playing = false;
  bool startedOnce = false;
  float playTime = 0.0f;
  float emitCarry = 0.0f;
  // Reseeded on Awake; these defaults keep an unwoken system's draws valid.
  std::uint64_t rngState = 0x853c49e6748fea9bULL;
  std::uint64_t rngIncrement = 0xda3e39cb94b95bdbULL;
};

}  // namespace voltrix
