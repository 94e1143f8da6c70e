#pragma once
// Impact and scraping sounds with sparks for a body that hits things (the player's car, heavy
// debris): harder hits choose heavier clips, sliding along scenery scrapes and throws sparks.
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_system.h"
#include "platform/util/random.h"

namespace voltrix {

/// Plays a clip per hit strength, a scrape loop while sliding along static scenery, and sparks.
/// Put it on the object of the rigid body whose contacts it hears.
class CollisionSounds final : public Component {
 public:
  VOLTRIX_COMPONENT(CollisionSounds)

  /// Volume per unit of hit strength (newtons); scaled by 0.001 at start.
  float volumeMult = 1.0f;
  /// Range of each hit's random pitch.
  float minPitch = 0.9f;
  float maxPitch = 1.1f;
  /// Multiplies a new hit's strength when the other object is a moving (not kinematic) body.
  float rigidbodyMult = 1.0f;
  /// Plays the hits, overlapping.
  Handle<AudioSource> collisionSource;
  /// A clip per strength band, lightest first; as long as `hitThresholds`.
  std::vector<AudioClipPtr> collisionSounds;
  /// Strengths (newtons, ascending): a hit above entry j+1 but not above entry j+2 plays clip j.
  std::vector<float> hitThresholds;
  /// Plays the scrape loop.
  Handle<AudioSource> scrapeSource;
  /// Scrape volume per unit of sliding speed (units per second); scaled by 0.001 at start.
  float scrapeVolumeMult = 1.0f;
  /// How quickly, per second, the scrape volume follows its wanted value.
  float scrapeVolumeLerp = 10.0f;
  float wantedScrapeVolume = 0.0f;
  float scrapeVolume = 0.0f;
  /// Spark emitter moved to each contact.
  Handle<ParticleSystem> sparks;
  /// The emitter's transform (found at start).
  Handle<Transform> sparkTrans;
  /// Sparks per unit of hit strength.
  float sparkAmount = 0.0f;
  /// Sparks per unit of sliding speed, every step of a scrape.
  float sparkSlideAmount = 0.0f;

  /// Plays the clip for a hit of `impactStrength` newtons at a random pitch and a volume of
  /// clamp(volumeMult × strength, 0, 1) on top of whatever plays; nothing at or below the
  /// first threshold.
  void PlayCollisionSound(float impactStrength);

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;
  void OnCollisionExit(const Collision& collision) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void EmitSparks(const Collision& collision, float amount);
  Random pitchRandom{0x5041};
};

/// A plain knock when a contact begins: louder with the square of the closing speed.
class SimpleCollisionSound final : public Component {
 public:
  VOLTRIX_COMPONENT(SimpleCollisionSound)

  /// Plays its clip from the start on each new contact.
  Handle<AudioSource> soundSource;
  /// Volume per squared unit of relative speed.
  float volumeMult = 0.01f;
  /// Range of each knock's random pitch.
  float pitchMin = 0.9f;
  float pitchMax = 1.1f;

  void OnCollisionEnter(const Collision& collision) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Random pitchRandom{0x5042};
};

}  // namespace voltrix
