#pragma once
// Sliders: a value within a range, with an event when it changes.
#include "platform/core/component.h"
#include "platform/widgets/event.h"

namespace voltrix {

/// A slider. The value always lies within [minValue, maxValue] (whole when `wholeNumbers`).
class Slider final : public Component {
 public:
  VOLTRIX_COMPONENT(Slider)
  /// Raised with the new value whenever a set changes the value.
  Event<float> onValueChanged;
  bool interactable = true;

  float Value() const { return value; }
  float MinValue() const { return minValue; }
  float MaxValue() const { return maxValue; }
  bool WholeNumbers() const { return wholeNumbers; }
  /// Sets the value, clamped (and rounded when whole); raises onValueChanged if it changed.
  void SetValue(float newValue);
  /// The same without raising the event.
  void SetValueWithoutNotify(float newValue);
  /// Sets the range (min ≤ max) and re-clamps the value, raising the event if it moved.
  void SetRange(float min, float max);
  void SetWholeNumbers(bool whole);
  /// The value as a fraction of the range, 0 at minValue.
  float NormalizedValue() const;

  void VisitFields(FieldVisitor& v) override {
    Field(v, "minValue", minValue);
    Field(v, "maxValue", maxValue);
    Field(v, "wholeNumbers", wholeNumbers);
    Field(v, "value", value);
    Field(v, "interactable", interactable);
    onValueChanged.VisitFields(v, "onValueChanged");
  }

 private:
  float Fit(float candidate) const;
  void Set(float newValue, bool notify);
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  float value = 0.0f;
};

}  // namespace voltrix
