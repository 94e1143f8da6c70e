#pragma once
// Buttons: a click event, and pointer-down and pointer-up events for press effects.
#include "platform/core/component.h"
#include "platform/widgets/event.h"

namespace voltrix {

/// A clickable element. The input layer calls PointerDown, PointerUp and Click.
class Button final : public Component {
 public:
  VOLTRIX_COMPONENT(Button)
  /// A non-interactable button ignores clicks.
  bool interactable = true;
  /// Raised by a click on an interactable, enabled button whose object is active.
  Event<> onClick;
  /// Raised when a pointer goes down on, or is released from, the button's object while it is
  /// active; handlers decide what an inactive or disabled button means to them.
  Event<> onPointerDown;
  Event<> onPointerUp;

  /// A click; true when it was delivered.
  bool Click();
  void PointerDown();
  void PointerUp();

  void VisitFields(FieldVisitor& v) override {
    Field(v, "interactable", interactable);
    onClick.VisitFields(v, "onClick");
    onPointerDown.VisitFields(v, "onPointerDown");
    onPointerUp.VisitFields(v, "onPointerUp");
  }
};

}  // namespace voltrix
