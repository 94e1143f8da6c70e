#pragma once
// Animates a named float of a shared material from `min` to `max` once, when the component
// starts (a force field fading in, a ghost car's glow), optionally fading a sound out with it.
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "effects/fresh_routine.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"

namespace voltrix {

/// Moves a float property of a shared material toward `max` once per frame from its start.
class MaterialValue final : public Component {
 public:
  VOLTRIX_COMPONENT(MaterialValue)

  /// The shared material changed (every renderer using it shows the change).
  MaterialPtr materialTarget;
  /// Name of the float property.
  std::string valueToChange;
  /// Property units per second of game time (> 0, or the animation never ends).
  float changeSpeed = 1.0f;
  float min = 0.0f;
  /// Value the animation ends at, exactly.
  float max = 1.0f;
  /// Fades `source` from its volume at start to silence as the value nears `max`.
  bool fadeAudio = false;
  Handle<AudioSource> source;
  /// The source's volume when the animation started.
  float startVol = 0.0f;

  void Start() override;
  /// True while the animation runs.
  bool Animating() const { return running.handle.Running(); }
  void VisitFields(FieldVisitor& v) override;

 private:
  Routine Animate();
  FreshRoutine running;
};

}  // namespace voltrix
