#pragma once
// Press feedback: a button's label shifts while the button is held down.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

/// Moves a button's label by `moveAmount` while the button is pressed.
class ButtonText final : public Component {
 public:
  VOLTRIX_COMPONENT(ButtonText)
  ButtonText();
  ButtonText(const ButtonText&) = default;

  /// The button whose presses move the label.
  Handle<Button> target;
  /// The label's rectangle.
  Handle<RectTransform> thisTransform;
  /// Local offset of the label while pressed, interface units.
  glm::vec3 moveAmount{0.0f};
  /// The label's rest position, taken when the label is first known.
  glm::vec3 startPos{0.0f};

  void OnEnable() override;
  void Start() override;
  /// The button went down: the label moves, unless the button is disabled.
  void PointerDown();
  /// The button was released: the label returns to rest.
  void PointerUp();

  void VisitFields(FieldVisitor& v) override {
    Field(v, "target", target);
    Field(v, "thisTransform", thisTransform);
    Field(v, "moveAmount", moveAmount);
    Field(v, "startPos", startPos);
  }

 private:
  // The composer sets the references after the component is made, so the rest position and
  // the button's events are taken at the first chance.
  void TakeRest();
  void Listen();
  bool restTaken = false;
  bool listening = false;
};

}  // namespace voltrix
