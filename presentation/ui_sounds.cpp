/*
 * Plays the interface clicks and makes their sounds. Once a frame, Update compares the selected
 * control with the one remembered from the frame before and checks for a pointer release. The two
 * clips are computed from sine waves, so no sound files are needed.
 */
#include "presentation/ui_sounds.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/time.h"
#include "platform/widgets/event_system.h"

namespace voltrix {

// The selection is remembered at the end whether or not it sounded. A control picked during the
// cooldown thus stays silent until another is picked, while clearing the selection lets the same
// control click again.
void UISounds::Update() {
  GameObject* selected = EventSystem::Selected();
  AudioSource* player = source.Get();
  const float now = Time::TimeSinceLevelLoad();
  // 1. A new control pressed, and the last press long enough ago.
  if (selected && selected != lastSelected.Get() && now - lastClick > cooldownTime) {
    if (player && clickDown) player->PlayOneShot(clickDown);
    // Set even when there is no source or clip, so the cooldown and the release follow the press
    // and not the sound.
    lastClick = now;
    clicked = true;
  }
  // 2. Only a press that sounded is answered by a release.
  if (EventSystem::PointerReleasedThisFrame() && clicked) {
    if (player && clickUp) player->PlayOneShot(clickUp);
    clicked = false;
  }
  // 3.
  lastSelected = selected;
}

void UISounds::VisitFields(FieldVisitor& v) {
  Field(v, "lastSelected", lastSelected);
  Field(v, "source", source);
  Field(v, "cooldownTime", cooldownTime);
  Field(v, "lastClick", lastClick);
  Field(v, "clicked", clicked);
}

namespace {

// A decaying tone with a little noise-free click at its front.
AudioClipPtr Tick(const char* name, double frequency, double seconds, double decay, double level) {
  const int count = static_cast<int>(std::lround(seconds * kSynthSampleRate));
  std::vector<float> samples(static_cast<std::size_t>(count));
  constexpr double kTwoPi = 6.283185307179586;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSynthSampleRate;
    // The 2 ms ramp starts the wave from zero. With a decay of 90 the level falls to about a third
    // in 11 ms and below 1% by 0.06 s, so the cut at the end is faint.
    const double envelope = std::exp(-t * decay) * std::min(1.0, t / 0.002);
    // The two sines add up to at most 1.3, and 1.3 × 0.5 = 0.65 stays within the sample range.
    const double tone = std::sin(kTwoPi * frequency * t) + 0.3 * std::sin(kTwoPi * frequency * 2.01 * t);
    samples[static_cast<std::size_t>(i)] = static_cast<float>(level * envelope * tone);
  }
  return AudioClip::Create(name, kSynthSampleRate, std::move(samples));
}

}  // namespace

AudioClipPtr SynthClickDown() { return Tick("click_down", 1850.0, 0.06, 90.0, 0.5); }
AudioClipPtr SynthClickUp() { return Tick("click_up", 1200.0, 0.05, 110.0, 0.35); }

}  // namespace voltrix
