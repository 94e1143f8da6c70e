#pragma once
// A menu button that opens once the player holds enough awards (the daily challenge's, for one),
// with a reminder badge while today's challenge is still to be finished. Below the amount a cover
// lies over the button with the total over the amount ("4/10") and the button takes no clicks.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class Button;
class Text;

/// The award lock of one menu button; refreshed each time it is shown.
class ButtonLock final : public Component {
 public:
  VOLTRIX_COMPONENT(ButtonLock)
  ButtonLock() = default;
  ButtonLock(const ButtonLock&) = default;

  /// Lies over the button while it is locked.
  Handle<GameObject> cover;
  /// Badge shown while today's challenge has not been finished ("LastCompletedChallenge").
  Handle<GameObject> awardReminder;
  /// The button; clickable only when unlocked.
  Handle<Button> button;
  /// Total awards ("Awards") the button needs; 0 never locks it.
  int rewardAmount = 0;
  /// The total over the amount, written while locked ("4/10").
  Handle<Text> rewardText;

  /// Reads the store and sets the badge, the cover and the button.
  void OnEnable() override;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
