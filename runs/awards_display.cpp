#include "levels/progress_keys.h"
#include "runs/awards_display.h"

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "platform/widgets/text.h"
#include "effects/pulse_ui.h"

namespace voltrix {

namespace {
// Seconds of game time between showing the last seen total and the true one.
constexpr float kRevealDelay = 1.0f;
}  // namespace

AwardsDisplay::AwardsDisplay() { DefineOperation("UpdateDisplay", &AwardsDisplay::UpdateDisplay); }

void AwardsDisplay::OnEnable() {
  if (Text* label = awardText.Get()) label->text = std::to_string(Prefs().GetInt(StoreKey::LastAwards));
  Invoke("UpdateDisplay", kRevealDelay);
}

void AwardsDisplay::OnDisable() {
  // Hidden before the reveal: the player has not seen the new total, so it is kept unseen.
  CancelInvoke("UpdateDisplay");
}

void AwardsDisplay::UpdateDisplay() {
  const int awards = Prefs().GetInt(StoreKey::Awards);
  if (Text* label = awardText.Get()) label->text = std::to_string(awards);
  if (awards == Prefs().GetInt(StoreKey::LastAwards)) return;
  if (AudioSource* jingle = jingleSource.Get()) jingle->Play();
  if (PulseUI* pulse = awardPulse.Get()) pulse->PulseItems();
  if (!Prefs().SetInt(StoreKey::LastAwards, awards)) Log::Warning("Could not store LastAwards");
}

void AwardsDisplay::VisitFields(FieldVisitor& v) {
  Field(v, "awardPulse", awardPulse);
  Field(v, "awardText", awardText);
  Field(v, "jingleSource", jingleSource);
}

}  // namespace voltrix
