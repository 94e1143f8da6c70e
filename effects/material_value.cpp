/*
 * Runs one routine from Start that moves a material's float to its end value and, if asked, lowers
 * a sound's volume along with it. The material steps before each wait and the volume after it, so
 * both show the same value when the routine resumes.
 */
#include "effects/material_value.h"

#include <algorithm>

#include "effects/move_towards.h"
#include "platform/core/time.h"

namespace voltrix {

void MaterialValue::Start() { running.handle = StartRoutine(Animate()); }

Routine MaterialValue::Animate() {
  if (fadeAudio && source) startVol = source->Volume();
  float value = min;
  if (materialTarget) materialTarget->SetFloat(valueToChange, value);
  while (value != max) {
    value = MoveTowards(value, max, Time::DeltaTime() * changeSpeed);
    if (materialTarget) materialTarget->SetFloat(valueToChange, value);
    co_await EndOfFrame();
    if (fadeAudio && source) {
      // How far along toward max; a max of 0 counts as reached (there is no way along).
      const float t = max != 0.0f ? std::clamp(value / max, 0.0f, 1.0f) : 1.0f;
      // With max 2 and a value of 0.5, t is 0.25 and a start volume of 0.8 becomes 0.6.
      source->SetVolume(startVol * (1.0f - t));
    }
  }
}

void MaterialValue::VisitFields(FieldVisitor& v) {
  Field(v, "valueToChange", valueToChange);
  Field(v, "changeSpeed", changeSpeed);
  Field(v, "min", min);
  Field(v, "max", max);
  Field(v, "fadeAudio", fadeAudio);
  Field(v, "source", source);
  Field(v, "startVol", startVol);
}

}  // namespace voltrix
