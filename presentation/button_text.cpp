/*
 * Shifts a button's label on press and returns it on release, to a rest position recorded once
 * before the first shift.
 */
#include "presentation/button_text.h"

#include "platform/core/game_object.h"

namespace voltrix {

ButtonText::ButtonText() {
  DefineOperation("PointerDown", &ButtonText::PointerDown);
  DefineOperation("PointerUp", &ButtonText::PointerUp);
}

void ButtonText::TakeRest() {
  if (restTaken || !thisTransform) return;
  startPos = thisTransform->LocalPosition();
  restTaken = true;
}

void ButtonText::Listen() {
  if (listening || !target) return;
  target->onPointerDown.AddListener(this, &ButtonText::PointerDown);
  target->onPointerUp.AddListener(this, &ButtonText::PointerUp);
  listening = true;
}

void ButtonText::OnEnable() {
  TakeRest();
  // Enabling again puts back a label that was hidden in mid-press.
  if (RectTransform* label = thisTransform.Get(); label && restTaken) label->SetLocalPosition(startPos);
}

void ButtonText::Start() {
  TakeRest();
  Listen();
}

void ButtonText::PointerDown() {
  TakeRest();
  Button* button = target.Get();
  RectTransform* label = thisTransform.Get();
  if (!button || !label || !button->Enabled()) return;
  label->SetLocalPosition(label->LocalPosition() + moveAmount);
}

void ButtonText::PointerUp() {
  TakeRest();
  // Enabled() is not checked here, so a button disabled while held still lets its label return.
  // Setting the position, not subtracting moveAmount, leaves no drift.
  if (RectTransform* label = thisTransform.Get()) label->SetLocalPosition(startPos);
}

}  // namespace voltrix
