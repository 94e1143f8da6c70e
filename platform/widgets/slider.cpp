/*
 * Keeps a number within limits: the setters all pass through Set, which fits the candidate and
 * then stores and reports it only if it differs from the current value.
 */
#include "platform/widgets/slider.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace voltrix {

float Slider::Fit(float candidate) const {
  float fitted = std::clamp(candidate, minValue, maxValue);
  if (wholeNumbers) fitted = std::nearbyint(fitted);
  return fitted;
}

void Slider::Set(float newValue, bool notify) {
  const float fitted = Fit(newValue);
  if (fitted == value) return;
  value = fitted;
  if (notify) onValueChanged.Invoke(value);
}

void Slider::SetValue(float newValue) { Set(newValue, true); }

void Slider::SetValueWithoutNotify(float newValue) { Set(newValue, false); }

// The limits are stored before Set because Fit reads them; passing the current value again is what
// re-clamps it.
void Slider::SetRange(float min, float max) {
  assert(min <= max && "a slider's range must not be reversed");
  minValue = min;
  maxValue = max;
  Set(value, true);
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers = whole;
  Set(value, true);
}

float Slider::NormalizedValue() const {
  // An empty range gives 0 instead of dividing by zero.
  return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

}  // namespace voltrix
