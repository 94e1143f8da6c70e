#pragma once
// The car's engine note and its tyre and suspension noises, read every frame from the vehicle
// controller's results. They follow the simulation and never feed back into it.
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/component.h"

#include "simulation/vehicle_controller.h"

namespace voltrix {

/// The engine notes the catalogue can name, each with the character of its engine.
const std::vector<std::pair<std::string, EngineVoice>>& EngineVoices();
/// The engine loop named by a catalogue entry, made once and shared by every car; an unknown
/// name gets a plain four-cylinder note and one warning naming it.
AudioClipPtr EngineClip(const std::string& name);

/// The car's other sounds, made once: tyre squeal, suspension knock, impacts light to heavy and
/// the scrape of metal on scenery.
struct CarSoundClips {
  AudioClipPtr skid, suspension, scrape;
  std::vector<AudioClipPtr> hits;
};
const CarSoundClips& CarClips();

/// Points a car template's engine and tyre sounds at the runner that drives it, so every car
/// spawned from the template falls silent when that runner is switched off at the end of a run.
void ListenToRunner(GameObject& car, Component& runner);

/// Engine loop whose pitch and volume follow the revs: throttle held down on the ground,
/// dragged down at low speed by the load, falling away in the air.
class EngineSounds final : public Component {
 public:
  VOLTRIX_COMPONENT(EngineSounds)

  Handle<VehicleController2> controller;
  /// Plays the engine loop (started here if it is not playing).
  Handle<AudioSource> source;
  /// Volume at rest and at full revs.
  float minVolume = 0.3f;
  float maxVolume = 0.8f;
  /// Pitch at rest and at full revs; written from the vehicle's catalogue entry at spawn.
  float minPitch = 0.4f;
  float maxPitch = 2.0f;
  /// Per second: how fast the revs follow the throttle.
  float revSpeed = 3.0f;
  /// 0..1: how much low speed holds the revs down (0.5 halves them at a standstill).
  float engineLoadMax = 0.5f;
  /// Current revs, 0..1.
  float rpm = 0.0f;
  /// maxPitch − minPitch and maxVolume − minVolume, taken at start.
  float pitchDiff = 0.0f;
  float volumeDiff = 0.0f;
  /// The smoothed throttle, 0..1.
  float wantedRpm = 0.0f;
  /// The runner of this car, when there is one: once it is switched off the run has ended.
  Handle<Component> carCode;

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

/// Tyre skid noise from the wheels' slide and a knock from the suspension being compressed.
class SkidSound final : public Component {
 public:
  VOLTRIX_COMPONENT(SkidSound)

  /// Plays the skid loop.
  Handle<AudioSource> skidSource;
  Handle<VehicleController2> controller;
  /// Skid volume at full slide; pitch at rest and its rise per unit of speed.
  float skidVolume = 1.0f;
  float skidMinPitch = 0.8f;
  float skidPitch = 0.02f;
  /// Plays the suspension sound.
  Handle<AudioSource> suspensionSource;
  /// Suspension volume and pitch rise per unit of compression rate (per second), and the pitch
  /// at rest.
  float suspensionVolume = 0.5f;
  float suspensionPitch = 0.1f;
  float suspensionMinPitch = 0.8f;
  /// The controller's average spring compression the frame before.
  float previousSpring = 0.0f;
  /// The runner of this car, when there is one.
  Handle<Component> carCode;

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
