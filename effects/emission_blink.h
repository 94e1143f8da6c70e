#pragma once
// A blinking lamp: switches a material's emission on and off at a steady rate of game time
// (hazard lights, a beacon on a crane). Fast-forward blinks faster with the game.
#include "platform/core/component.h"
#include "effects/fresh_routine.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"

namespace voltrix {

/// Toggles the emission of `target` every `blinkSpeed` seconds after a first `delay`.
class EmissionBlink final : public Component {
 public:
  VOLTRIX_COMPONENT(EmissionBlink)
  EmissionBlink() = default;
  /// Copies the settings; the copy blinks on its own from its own start.
  EmissionBlink(const EmissionBlink& other)
      : Component(other), target(other.target), blinkSpeed(other.blinkSpeed),
        delay(other.delay), on(other.on) {}

  /// The lamp's material (shared: every lamp using it blinks together).
  MaterialPtr target;
  /// Seconds of game time between toggles (> 0).
  float blinkSpeed = 0.5f;
  /// Seconds of game time before the first toggle.
  float delay = 0.0f;
  /// The state the next toggle leaves: true switches the emission off, false on.
  bool on = false;

  /// Switches the emission off and starts blinking.
  void Start() override;
  /// Resumes blinking when switched on again after a stop.
  void OnEnable() override;
  /// Stops blinking and leaves the lamp lit.
  void OnDisable() override;
  /// One toggle: off if `on`, else on; then `on` flips.
  void Toggle();
  void VisitFields(FieldVisitor& v) override;

 private:
  Routine Blink();
  FreshRoutine blinking;
  bool started = false;
};

}  // namespace voltrix
