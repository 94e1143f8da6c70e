#pragma once
// Interface clicks: a press sound when the player selects another control, a release sound when
// the pointer lets go after it; presses closer together than the cooldown sound once.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class AudioSource;

class UISounds final : public Component {
 public:
  VOLTRIX_COMPONENT(UISounds)
  Handle<GameObject> lastSelected;
  Handle<AudioSource> source;
  AudioClipPtr clickDown;
  AudioClipPtr clickUp;
  /// Seconds that must pass after a press sound before the next one.
  float cooldownTime = 0.1f;
  /// Seconds since the scene loaded at the last press sound.
  float lastClick = -1000.0f;
  /// A press sounded and its release has not yet.
  bool clicked = false;

  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

/// A short bright tick for a press and a softer, lower one for a release, the same on every build.
AudioClipPtr SynthClickDown();
AudioClipPtr SynthClickUp();

}  // namespace voltrix
