/*
 * Runs one endless routine that flips a material's emission, started by Start, ended by OnDisable
 * and begun afresh by OnEnable.
 */
#include "effects/emission_blink.h"

#include <cassert>

#include "platform/core/time.h"

namespace voltrix {

void EmissionBlink::Start() {
  started = true;
  blinking.handle = StartRoutine(Blink());
}

void EmissionBlink::OnEnable() {
  // Does nothing until Start has run, and the running check prevents two loops toggling the same
  // lamp.
  if (started && !blinking.handle.Running()) blinking.handle = StartRoutine(Blink());
}

void EmissionBlink::OnDisable() {
  StopRoutine(blinking.handle);
  if (target) target->SetEmission(true);
}

void EmissionBlink::Toggle() {
  if (target) target->SetEmission(!on);
  on = !on;
}

Routine EmissionBlink::Blink() {
  assert(blinkSpeed > 0.0f && "a blinking lamp needs a positive time between toggles");
  if (target) target->SetEmission(false);
  // Toggles keep to a fixed timetable from the start, so frame lengths never make them drift.
  double next = Time::GameTime() + delay;
  while (true) {
    co_await WaitSeconds(static_cast<float>(next - Time::GameTime()));
    Toggle();
    // Starting at 10 with delay 1 and blinkSpeed 0.5, a toggle reached late at 11.03 waits only
    // 0.47.
    next += blinkSpeed;
  }
}

void EmissionBlink::VisitFields(FieldVisitor& v) {
  Field(v, "blinkSpeed", blinkSpeed);
  Field(v, "delay", delay);
  Field(v, "on", on);
}

}  // namespace voltrix
