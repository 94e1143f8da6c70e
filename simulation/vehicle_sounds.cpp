/*
 * Turns the vehicle controller's results into sound each frame and supplies the clips for it.
 * Clips are synthesised on first request and kept in function statics, so cars share them. The two
 * components read the controller's throttle, speed, grounding, skid and spring averages and write
 * only volume and pitch to their audio sources. Both take a baseline in Start that Update relies
 * on, and both go silent once the runner in carCode is switched off.
 */
#include "simulation/vehicle_sounds.h"

#include <algorithm>
#include <cmath>

#include <map>
#include <mutex>

#include "effects/move_towards.h"
#include "platform/core/time.h"
#include "platform/util/log.h"

namespace voltrix {
namespace {

// The run has ended once the car's runner is switched off.
bool RunEnded(const Handle<Component>& carCode) {
  // An empty handle counts as not ended, so a car without a runner keeps its sounds.
  const Component* runner = carCode.Get();
  return runner && !runner->IsActiveAndEnabled();
}

}  // namespace

const std::vector<std::pair<std::string, EngineVoice>>& EngineVoices() {
  // firing Hz, brightness, rumble, roughness, whine, whine ratio, seed
  static const std::vector<std::pair<std::string, EngineVoice>> voices = {
      {"engine_v8", {40.0f, 0.55f, 0.5f, 0.25f, 0.0f, 12.0f, 11}},       // lumpy muscle V8
      {"engine_v8_deep", {32.0f, 0.4f, 0.75f, 0.3f, 0.0f, 12.0f, 12}},   // big-block burble
      {"engine_diesel", {27.0f, 0.75f, 0.2f, 0.45f, 0.05f, 16.0f, 13}},  // clattering truck
      {"engine_van", {30.0f, 0.3f, 0.1f, 0.15f, 0.12f, 14.0f, 14}},      // muffled workhorse
      {"engine_sedan", {46.0f, 0.35f, 0.05f, 0.08f, 0.0f, 12.0f, 15}},   // smooth four
      {"engine_small", {56.0f, 0.6f, 0.3f, 0.2f, 0.0f, 12.0f, 16}},      // buzzy three
      {"engine_ute", {35.0f, 0.6f, 0.15f, 0.35f, 0.08f, 10.0f, 17}},     // light diesel six
      {"engine_super", {72.0f, 0.85f, 0.1f, 0.1f, 0.25f, 9.0f, 18}},     // screaming flat-six
  };
  return voices;
}

AudioClipPtr EngineClip(const std::string& name) {
  // Shared by every engine's thread: a clip is synthesised once and only read afterwards.
  static std::mutex mutex;
  static std::map<std::string, AudioClipPtr> made;
  const std::lock_guard<std::mutex> lock(mutex);
  // An unknown name is stored too, so its warning is logged once rather than at each request.
  if (auto found = made.find(name); found != made.end()) return found->second;
  const EngineVoice* voice = nullptr;
  // The pointer stays valid after the loop because v refers into the static table, not to a copy.
  for (const auto& [known, v] : EngineVoices())
    if (known == name) voice = &v;
  static const EngineVoice plain{44.0f, 0.45f, 0.1f, 0.15f, 0.0f, 12.0f, 10};
  if (!voice) {
    Log::Warning("Unknown engine sound \"" + name + "\"; the car plays a plain engine note");
    voice = &plain;
  }
  // The lock is still held here, so a second thread asking for the same name waits and then finds
  // the finished clip.
  return made[name] = SynthEngineLoop(name, *voice, 1.0f);
}

void ListenToRunner(GameObject& car, Component& runner) {
  if (EngineSounds* engine = car.GetComponent<EngineSounds>()) engine->carCode = &runner;
  if (SkidSound* skid = car.GetComponent<SkidSound>()) skid->carCode = &runner;
}

const CarSoundClips& CarClips() {
  static const CarSoundClips clips = [] {
    CarSoundClips c;
    c.skid = SynthNoiseLoop("tyre_skid", 0.8f, 500.0f, 3500.0f, 950.0f, 21);
    c.suspension = SynthNoiseLoop("suspension", 0.6f, 30.0f, 260.0f, 0.0f, 22);
    c.scrape = SynthNoiseLoop("scrape", 0.7f, 1500.0f, 8000.0f, 0.0f, 23);
    c.hits = {SynthThump("hit_light", 190.0f, 0.18f, 0.6f, 24),
              SynthThump("hit_medium", 120.0f, 0.3f, 0.5f, 25),
              SynthThump("hit_heavy", 70.0f, 0.5f, 0.4f, 26)};
    return c;
  }();
  return clips;
}

void EngineSounds::Start() {
  // Taken once, so the pitch and volume limits must be set before Start. The defaults give ranges
  // of 1.6 and 0.5.
  pitchDiff = maxPitch - minPitch;
  volumeDiff = maxVolume - minVolume;
}

void EngineSounds::Update() {
  AudioSource* engine = source.Get();
  const VehicleController2* car = controller.Get();
  if (!engine || !car) return;
  // Must come before the Play call below, or a stopped loop would be started again after the run.
  if (RunEnded(carCode)) {
    engine->SetVolume(0.0f);
    return;
  }
  if (!engine->IsPlaying()) engine->Play();
  // The absolute value makes reverse throttle rev the engine as forward throttle does; in the air
  // the revs fall towards zero.
  const float target = car->grounded ? std::fabs(car->throttle) : 0.0f;
  wantedRpm = std::clamp(LerpClamped(wantedRpm, target, Time::DeltaTime() * revSpeed), 0.0f, 1.0f);
  // Low speed loads the engine; a class without a top speed never does.
  const float load =
      car->maxSpeed > 0.0f ? std::clamp(car->magnitude / car->maxSpeed * 1.5f, 0.0f, 1.0f) : 1.0f;
  // Load reaches 1 at two thirds of top speed. With the defaults, wantedRpm 1 and a third of top
  // speed, load is 0.5 and rpm 0.75, giving pitch 1.6 and volume 0.675.
  rpm = std::clamp(wantedRpm - (1.0f - load) * wantedRpm * engineLoadMax, 0.0f, 1.0f);
  engine->SetPitch(minPitch + rpm * pitchDiff);
  engine->SetVolume(minVolume + volumeDiff * rpm);
}

void EngineSounds::VisitFields(FieldVisitor& v) {
  Field(v, "controller", controller);
  Field(v, "source", source);
  Field(v, "minVolume", minVolume);
  Field(v, "maxVolume", maxVolume);
  Field(v, "minPitch", minPitch);
  Field(v, "maxPitch", maxPitch);
  Field(v, "revSpeed", revSpeed);
  Field(v, "engineLoadMax", engineLoadMax);
  Field(v, "rpm", rpm);
  Field(v, "pitchDiff", pitchDiff);
  Field(v, "volumeDiff", volumeDiff);
  Field(v, "wantedRpm", wantedRpm);
  Field(v, "carCode", carCode);
}

void SkidSound::Start() {
  // Without this the first Update would take the resting compression for a sudden jump from zero.
  if (const VehicleController2* car = controller.Get()) previousSpring = car->averageSpringForce;
}

void SkidSound::Update() {
  AudioSource* skid = skidSource.Get();
  AudioSource* suspension = suspensionSource.Get();
  const VehicleController2* car = controller.Get();
  // Checked before the controller, so the sources are muted even when the car's handle is empty.
  if (RunEnded(carCode)) {
    if (skid) skid->SetVolume(0.0f);
    if (suspension) suspension->SetVolume(0.0f);
    return;
  }
  if (!car) return;
  if (skid) {
    // The average spans four wheels, so a single wheel at full slide gives a quarter of
    // skidVolume.
    skid->SetVolume(car->averageSkid * skidVolume);
    skid->SetPitch(skidMinPitch + car->magnitude * skidPitch);
  }
  // A paused frame has no rate of change; keep the sound as it was.
  const float dt = Time::DeltaTime();
  if (dt <= 0.0f) return;
  // Despite its name, averageSpringForce is a mean compression ratio. A rise from 0.30 to 0.32 in
  // 0.02 s is a rate of 1, which gives volume 0.5 and pitch 0.9 with the defaults.
  const float rate = (car->averageSpringForce - previousSpring) / dt;
  if (suspension) {
    suspension->SetVolume(rate * suspensionVolume);
    suspension->SetPitch(suspensionMinPitch + rate * suspensionPitch);
  }
  // Updated even without a suspension source. A paused frame returns before this, so the next one
  // still compares with the last value measured.
  previousSpring = car->averageSpringForce;
}

void SkidSound::VisitFields(FieldVisitor& v) {
  Field(v, "skidSource", skidSource);
  Field(v, "controller", controller);
  Field(v, "skidVolume", skidVolume);
  Field(v, "skidMinPitch", skidMinPitch);
  Field(v, "skidPitch", skidPitch);
  Field(v, "suspensionSource", suspensionSource);
  Field(v, "suspensionVolume", suspensionVolume);
  Field(v, "suspensionPitch", suspensionPitch);
  Field(v, "suspensionMinPitch", suspensionMinPitch);
  Field(v, "previousSpring", previousSpring);
  Field(v, "carCode", carCode);
}

}  // namespace voltrix
