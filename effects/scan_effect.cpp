/*
 * Swaps an object's materials for a scan material, moves that material's cut value a step per
 * frame and puts the old materials back on arrival. Both kinds of scan end up in Animate and
 * differ in which parts they collect and whether the object is hidden meanwhile. The collected
 * renderers and their saved materials are two lists matched by index. The sound played with a scan
 * can be computed by SynthScanSweep, which needs no component.
 */
#include "effects/scan_effect.h"

#include <cassert>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/rigid_body.h"

namespace voltrix {

namespace {

constexpr const char* kCutHeight = "_CutHeight";

// Collects `object` and its descendants (inactive ones too: the road is hidden while it is
// collected) that `take` accepts.
template <class F>
void Collect(GameObject& object, F& take, std::vector<Handle<MeshRenderer>>& out) {
  // A rejected object is left out alone; its children are still visited.
  if (MeshRenderer* renderer = object.GetComponent<MeshRenderer>())
    if (take(object)) out.push_back(renderer);
  const Transform& t = object.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) Collect(t.GetChild(i)->gameObject(), take, out);
}

// Returns the target itself on arrival, which the exact comparison in Animate relies on. From 1
// toward 0 by 0.4 it gives about 0.6, 0.2 and then exactly 0.
float MoveTowards(float current, float target, float maxDelta) {
  if (target > current) return current + maxDelta >= target ? target : current + maxDelta;
  return current - maxDelta <= target ? target : current - maxDelta;
}

}  // namespace

void ScanEffect::ScanObject(GameObject* scanObject, float scanStart, float scanEnd,
                            float scanSpeed, float gridScale, bool bigMat) {
  StartRoutine(ScanAnimation(scanObject, scanStart, scanEnd, scanSpeed, gridScale, bigMat));
}

void ScanEffect::ScanObjectRigid(GameObject* scanObject, float scanStart, float scanEnd,
                                 float scanSpeed) {
  StartRoutine(RigidScanAnimation(scanObject, scanStart, scanEnd, scanSpeed));
}

Routine ScanEffect::ScanAnimation(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                                  float scanSpeed, float gridScale, bool bigMat) {
  static_cast<void>(gridScale);
  return Animate(std::move(scanObject), scanStart, scanEnd, scanSpeed, bigMat, false);
}

Routine ScanEffect::RigidScanAnimation(Handle<GameObject> scanObject, float scanStart,
                                       float scanEnd, float scanSpeed) {
  return Animate(std::move(scanObject), scanStart, scanEnd, scanSpeed, true, true);
}

Routine ScanEffect::Animate(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                            float scanSpeed, bool bigMat, bool rigidOnly) {
  assert(scanSpeed > 0.0f && "a scan needs a positive speed");
  // This raw pointer is used only before the first wait. After that the handle is tested instead,
  // because the object may be destroyed between frames.
  GameObject* object = scanObject.Get();
  if (!object) co_return;
  // A whole-object scan hides the object while its materials are swapped; loose pieces stay.
  if (!rigidOnly) object->SetActive(false);
  MaterialPtr scanMat = bigMat ? scanMatBig : scanMatSmall;

  std::vector<Handle<MeshRenderer>> setObjects;
  // A rigid scan does not look at the tag, so a "NoScan" part with a rigid body is still taken.
  auto take = [rigidOnly](const GameObject& o) {
    return rigidOnly ? o.GetComponent<RigidBody>() != nullptr : o.tag != "NoScan";
  };
  Collect(*object, take, setObjects);
  std::vector<std::vector<MaterialPtr>> originalMats;
  for (const Handle<MeshRenderer>& part : setObjects) {
    MeshRenderer* renderer = part.Get();
    // Saved before the overwrite and in the order of setObjects, so index i means the same
    // renderer when restoring.
    originalMats.push_back(renderer->sharedMaterials());
    renderer->SetSharedMaterials(
        std::vector<MaterialPtr>(renderer->sharedMaterials().size(), scanMat));
  }

  if (scanMat) scanMat->SetFloat(kCutHeight, scanStart);
  object->SetActive(true);
  lastPitch = pitchRandom.Range(minPitch, maxPitch);
  if (AudioSource* sound = soundSource.Get()) {
    sound->SetPitch(lastPitch);
    sound->Play();
  }
  float scan = scanStart;
  for (;;) {
    // Tested before the step, so the scan material stays on through the frame that reaches scanEnd
    // and is taken off when the routine resumes. If scanStart equals scanEnd, the materials return
    // at once without a wait.
    if (scan == scanEnd) {
      if (!scanObject) co_return;
      // Each part is looked up again, since a single part may have been destroyed while the object
      // lived on.
      for (std::size_t i = 0; i < setObjects.size(); ++i)
        if (MeshRenderer* renderer = setObjects[i].Get())
          renderer->SetSharedMaterials(originalMats[i]);
      if (GameObject* grid = buildGrid.Get()) grid->SetActive(false);
      co_return;
    }
    // A destroyed object takes its parts with it: nothing is left to restore.
    if (!scanObject) co_return;
    scan = MoveTowards(scan, scanEnd, scanSpeed * Time::DeltaTime());
    if (scanMat) scanMat->SetFloat(kCutHeight, scan);
    // A cut value of -3 puts the grid at height 3, centred on the world's vertical axis.
    if (GameObject* grid = buildGrid.Get()) grid->transform().SetPosition({0.0f, -scan, 0.0f});
    co_await EndOfFrame();
  }
}

void ScanEffect::VisitFields(FieldVisitor& v) {
  Field(v, "buildGrid", buildGrid);
  Field(v, "gridExpandTime", gridExpandTime);
  Field(v, "soundSource", soundSource);
  Field(v, "minPitch", minPitch);
  Field(v, "maxPitch", maxPitch);
}

AudioClipPtr SynthScanSweep(float seconds) {
  assert(seconds > 0.0f && "a sweep needs a length");
  const int count = static_cast<int>(std::lround(seconds * static_cast<float>(kSynthSampleRate)));
  std::vector<float> samples(static_cast<std::size_t>(count));
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kLow = 220.0, kHigh = 1300.0;
  const double rate = kSynthSampleRate;
  double phase = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = i / rate;
    // Half way through, the frequency is the geometric mean of the two ends, about 535 Hz.
    const double f = t / seconds;  // 0..1 through the sweep
    // An exponential sweep sounds even: each octave takes the same time.
    const double frequency = kLow * std::pow(kHigh / kLow, f);
    // The phase is summed sample by sample because the frequency keeps changing; multiplying the
    // current frequency by t would give a wrong pitch.
    phase += kTwoPi * frequency / rate;
    // A few odd harmonics make the buzz of a scanner rather than a pure whistle; a slow
    // wobble keeps it alive.
    const double tone = std::sin(phase) + 0.33 * std::sin(3.0 * phase) + 0.14 * std::sin(5.0 * phase);
    const double wobble = 0.8 + 0.2 * std::sin(kTwoPi * 14.0 * t);
    // Fades in over 0.04 s and out over the last 0.25 s, so the clip does not click at its ends.
    const double attack = std::min(1.0, t / 0.04);
    const double release = std::min(1.0, (seconds - t) / 0.25);
    // The three sines sum to at most 1.47, so 0.45 keeps the samples within about 0.66 of full
    // scale.
    samples[static_cast<std::size_t>(i)] = static_cast<float>(0.45 * tone * wobble * attack * release);
  }
  return AudioClip::Create("scan_sweep", kSynthSampleRate, std::move(samples));
}

}  // namespace voltrix
