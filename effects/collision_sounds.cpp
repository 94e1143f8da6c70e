/*
 * Turns physics contacts into one-shot hit clips, a scrape loop and spark bursts. Contact
 * callbacks play hits and sparks at once but only set a wanted scrape volume, which Update
 * approaches frame by frame, so the loop fades instead of jumping. A second, simpler component
 * restarts a single source on each new contact.
 */
#include "effects/collision_sounds.h"

#include <algorithm>
#include <cmath>

#include "effects/move_towards.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/util/rounding.h"

namespace voltrix {

void CollisionSounds::Start() {
  // Scales the fields in place, so running Start twice on the same values would shrink them twice.
  volumeMult *= 0.001f;
  scrapeVolumeMult *= 0.001f;
  sparkTrans = sparks ? &sparks->transform() : nullptr;
}

void CollisionSounds::PlayCollisionSound(float impactStrength) {
  // Counts the thresholds below the strength. With 100, 500 and 1000, a strength of 600 passes two
  // and picks clip 1, while 100 passes none and stays silent. An index beyond the clip list also
  // plays nothing.
  int below = 0;
  for (float threshold : hitThresholds) below += threshold < impactStrength;
  const int j = below - 1;
  if (j < 0 || j >= static_cast<int>(collisionSounds.size())) return;
  AudioSource* source = collisionSource.Get();
  if (!source) return;
  source->SetPitch(pitchRandom.Range(minPitch, maxPitch));
  source->PlayOneShot(collisionSounds[static_cast<std::size_t>(j)],
                      std::clamp(volumeMult * impactStrength, 0.0f, 1.0f));
}

void CollisionSounds::EmitSparks(const Collision& collision, float amount) {
  ParticleSystem* emitter = sparks.Get();
  if (!emitter) return;
  if (Transform* at = sparkTrans.Get(); at && !collision.contacts.empty())
    at->SetPosition(collision.contacts.front().point);
  // Amounts that round to zero emit nothing, so a weak scrape can throw no sparks at all.
  const int count = RoundToInt(amount);
  if (count > 0) emitter->Emit(count);
}

void CollisionSounds::OnCollisionEnter(const Collision& collision) {
  // Impulse over the step length is the average force: 12 over 0.02 s gives 600.
  float strength = glm::length(collision.impulse) / Time::FixedDeltaTime();
  if (const RigidBody* other = collision.rigidbody.Get(); other && !other->isKinematic)
    strength *= rigidbodyMult;
  PlayCollisionSound(strength);
  EmitSparks(collision, strength * sparkAmount);
}

void CollisionSounds::OnCollisionStay(const Collision& collision) {
  PlayCollisionSound(glm::length(collision.impulse) / Time::FixedDeltaTime());
  // Only static scenery scrapes: another body moves with us rather than grinding past.
  if (collision.rigidbody) return;
  if (AudioSource* scrape = scrapeSource.Get(); scrape && !scrape->IsPlaying()) scrape->Play();
  const float slide = glm::length(collision.relativeVelocity);
  // May exceed 1 here; Update clamps the volume it applies.
  wantedScrapeVolume = slide * scrapeVolumeMult;
  EmitSparks(collision, slide * sparkSlideAmount);
}

// The loop is faded, not stopped. If another static contact remains, its next stay callback raises
// the wanted volume again.
void CollisionSounds::OnCollisionExit(const Collision&) { wantedScrapeVolume = 0.0f; }

void CollisionSounds::Update() {
  // At a rate of 10 and a 0.02 s frame, each update closes a fifth of the gap: from 0 towards 0.5
  // it gives 0.1, then 0.18.
  scrapeVolume = std::clamp(
      LerpClamped(scrapeVolume, wantedScrapeVolume, Time::DeltaTime() * scrapeVolumeLerp), 0.0f,
      1.0f);
  if (AudioSource* scrape = scrapeSource.Get()) scrape->SetVolume(scrapeVolume);
}

void CollisionSounds::VisitFields(FieldVisitor& v) {
  Field(v, "volumeMult", volumeMult);
  Field(v, "minPitch", minPitch);
  Field(v, "maxPitch", maxPitch);
  Field(v, "rigidbodyMult", rigidbodyMult);
  Field(v, "collisionSource", collisionSource);
  Field(v, "hitThresholds", hitThresholds);
  Field(v, "scrapeSource", scrapeSource);
  Field(v, "scrapeVolumeMult", scrapeVolumeMult);
  Field(v, "scrapeVolumeLerp", scrapeVolumeLerp);
  Field(v, "wantedScrapeVolume", wantedScrapeVolume);
  Field(v, "scrapeVolume", scrapeVolume);
  Field(v, "sparks", sparks);
  Field(v, "sparkTrans", sparkTrans);
  Field(v, "sparkAmount", sparkAmount);
  Field(v, "sparkSlideAmount", sparkSlideAmount);
}

void SimpleCollisionSound::OnCollisionEnter(const Collision& collision) {
  AudioSource* source = soundSource.Get();
  if (!source) return;
  source->SetPitch(pitchRandom.Range(pitchMin, pitchMax));
  const float speed = glm::length(collision.relativeVelocity);
  // With the default multiplier, speed 5 gives 0.25 and speed 10 gives 1.
  source->SetVolume(speed * speed * volumeMult);
  source->Play();
}

void SimpleCollisionSound::VisitFields(FieldVisitor& v) {
  Field(v, "soundSource", soundSource);
  Field(v, "volumeMult", volumeMult);
  Field(v, "pitchMin", pitchMin);
  Field(v, "pitchMax", pitchMax);
}

}  // namespace voltrix
