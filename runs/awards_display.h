#pragma once
// The menu's award total. Each time it is shown it first shows the total as the player last saw
// it ("LastAwards"), and a second later the true total ("Awards"); when the total has grown
// since, a jingle plays and the award icon pulses, so awards won in a run are noticed.
#include "platform/core/component.h"

namespace voltrix {

class AudioSource;
class PulseUI;
class Text;

/// The award total of the menus, with its growth announced.
class AwardsDisplay final : public Component {
 public:
  VOLTRIX_COMPONENT(AwardsDisplay)
  AwardsDisplay();
  AwardsDisplay(const AwardsDisplay&) = default;

  /// The award icon's pulse.
  Handle<PulseUI> awardPulse;
  /// The total.
  Handle<Text> awardText;
  /// Plays its clip, the jingle, when the total has grown.
  Handle<AudioSource> jingleSource;

  /// Shows the last seen total and asks for UpdateDisplay one second (game time) later.
  void OnEnable() override;
  /// A hidden display keeps the growth for the next time it is shown.
  void OnDisable() override;
  /// Shows the true total; announces it when it differs from the last seen one, which it then
  /// becomes.
  void UpdateDisplay();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
