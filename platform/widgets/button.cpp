/*
 * Raises the button's events; press and release need only an active object, so a non-interactable
 * button still raises them while refusing clicks.
 */
#include "platform/widgets/button.h"

#include "platform/core/game_object.h"

namespace voltrix {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

void Button::PointerDown() {
  if (gameObject().ActiveInHierarchy()) onPointerDown.Invoke();
}

void Button::PointerUp() {
  if (gameObject().ActiveInHierarchy()) onPointerUp.Invoke();
}

}  // namespace voltrix
