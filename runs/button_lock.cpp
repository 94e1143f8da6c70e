/*
 * Each enabling reads the stored award total and the last completed challenge anew and sets badge,
 * cover and button from them, so a change in the store shows at the next enabling.
 */
#include "levels/progress_keys.h"
#include "runs/button_lock.h"

#include <string>

#include "platform/prefs/prefs.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "runs/challenge_day.h"

namespace voltrix {

void ButtonLock::OnEnable() {
  // The badge compares days, not results: a finished attempt clears it, failed or not.
  if (GameObject* badge = awardReminder.Get())
    badge->SetActive(TodayChallengeId() != Prefs().GetString(StoreKey::LastCompletedChallenge));

  const int awards = Prefs().GetInt(StoreKey::Awards);
  // Reaching the amount is enough: with rewardAmount 10, a total of 9 locks and writes "9/10",
  // while 10 unlocks and leaves the text untouched.
  const bool locked = awards < rewardAmount;
  if (locked)
    if (Text* label = rewardText.Get()) label->text = std::to_string(awards) + "/" + std::to_string(rewardAmount);
  if (GameObject* over = cover.Get()) over->SetActive(locked);
  if (Button* b = button.Get()) b->interactable = !locked;
}

void ButtonLock::VisitFields(FieldVisitor& v) {
  Field(v, "cover", cover);
  Field(v, "awardReminder", awardReminder);
  Field(v, "button", button);
  Field(v, "rewardAmount", rewardAmount);
  Field(v, "rewardText", rewardText);
}

}  // namespace voltrix
