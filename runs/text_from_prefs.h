#pragma once
// Labels that show one integer of the preference store (a tally, a total) and follow it: read
// when the component starts and then again every `updateTime` seconds, hidden or not, so a
// panel shown later already holds the latest value.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace voltrix {

class Text;

/// Shows the integer stored under `value` on every label of `texts`.
class TextFromPrefs final : public Component {
 public:
  VOLTRIX_COMPONENT(TextFromPrefs)
  TextFromPrefs();
  TextFromPrefs(const TextFromPrefs&) = default;

  /// The labels that show the value.
  std::vector<Handle<Text>> texts;
  /// The preference key read, as an integer (a missing key shows 0).
  std::string value;
  /// Seconds of game time between reads; 0 or less reads every frame.
  float updateTime = 1.0f;

  /// Reads the value now and then keeps reading it every `updateTime` seconds.
  void Start() override;
  /// Reads the value once and writes it on every label.
  void UpdateValue();

  void VisitFields(FieldVisitor& v) override;

 private:
  void ScheduleNext();
};

}  // namespace voltrix
