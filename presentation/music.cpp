#include "presentation/music.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "presentation/options_menu.h"

namespace voltrix {

namespace {

// Every music player's object, hidden ones too: a player hidden by the "sounds only" mode must
// still be found, or each reload would add one more.
std::vector<GameObject*> MusicPlayers() {
  std::vector<GameObject*> out;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    GameObject* o = slot.object.get();
    if (o && !o->IsBeingDestroyed() && o->tag == "Music" && o->GetComponent<Music>()) out.push_back(o);
  }
  return out;
}

}  // namespace

void Music::Awake() {
  GameObject* survivor = nullptr;
  for (GameObject* player : MusicPlayers())
    if (player != &gameObject()) {
      survivor = player;
      break;
    }
  if (survivor) {
    Music* kept = survivor->GetComponent<Music>();
    kept->quietObject = quietObject;
    kept->options = options;
    if (OptionsMenu* panel = options.Get()) panel->musicSource = survivor;
    Destroy(&gameObject());
    return;
  }
  // The first player: it outlives every scene load.
  if (!gameObject().transform().Parent()) SceneManager::DontDestroyOnLoad(gameObject());
  if (AudioSource* player = source.Get()) player->Play();
}

void Music::OnEnable() {
  if (gameObject().IsBeingDestroyed()) return;
  if (AudioSource* player = source.Get(); player && !player->IsPlaying()) player->Play();
}

void Music::Update() {
  AudioSource* player = source.Get();
  if (!player) return;
  const GameObject* quiet = quietObject.Get();
  player->SetVolume(quiet && quiet->ActiveInHierarchy() ? normalVolume : minVolume);
}

void Music::VisitFields(FieldVisitor& v) {
  Field(v, "quietObject", quietObject);
  Field(v, "minVolume", minVolume);
  Field(v, "normalVolume", normalVolume);
  Field(v, "source", source);
  Field(v, "options", options);
}

AudioClipPtr SynthMusicLoop() {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kBeat = 60.0 / 112.0;  // seconds per beat
  constexpr int kBeatsPerChord = 8;
  // Chord roots and their triads, as semitones above A2 (110 Hz).
  const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};
  const double rate = kSynthSampleRate;
  const double length = 4 * kBeatsPerChord * kBeat;
  const int count = static_cast<int>(std::lround(length * rate));
  std::vector<float> samples(static_cast<std::size_t>(count));
  auto hz = [](double semitones) { return 110.0 * std::pow(2.0, semitones / 12.0); };
  for (int i = 0; i < count; ++i) {
    const double t = i / rate;
    const int beat = static_cast<int>(t / kBeat);
    const int* chord = chords[(beat / kBeatsPerChord) % 4];
    const double inBeat = t - beat * kBeat;
    // Bass: the root on every beat, a round plucked tone.
    const double bass = std::sin(kTwoPi * hz(chord[0] - 12) * t) * std::exp(-inBeat * 3.0) * 0.5;
    // Arpeggio: eighth notes up and down the triad an octave up.
    const double eighth = kBeat / 2.0;
    const int step = static_cast<int>(t / eighth);
    static constexpr int kPattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    const int note = chord[kPattern[step % 8]] + 12 + (step % 8 >= 6 ? 12 : 0);
    const double inNote = t - step * eighth;
    const double f = hz(note);
    const double pluck = (std::sin(kTwoPi * f * t) + 0.25 * std::sin(kTwoPi * 2.0 * f * t)) * std::exp(-inNote * 9.0) * 0.22;
    // Pad: the triad held softly, swelling with each chord.
    const double inChord = t - (beat / kBeatsPerChord) * kBeatsPerChord * kBeat;
    const double swell = std::min(1.0, inChord / 0.6) * 0.08;
    double pad = 0.0;
    for (int n = 0; n < 3; ++n) pad += std::sin(kTwoPi * hz(chord[n] + 12) * t * 1.002) + std::sin(kTwoPi * hz(chord[n] + 12) * t * 0.998);
    // The loop joins smoothly: the last few milliseconds fade into the first.
    const double edge = std::min(1.0, std::min(t, length - t) / 0.01);
    samples[static_cast<std::size_t>(i)] = static_cast<float>((bass + pluck + pad * swell) * 0.7 * edge);
  }
  return AudioClip::Create("menu_music", kSynthSampleRate, std::move(samples));
}

}  // namespace voltrix
