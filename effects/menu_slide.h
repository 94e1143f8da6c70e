#pragma once
// Sliding menu panels: a panel moves between its rest position and a position shifted by a
// fixed amount, over a fixed time, with a click blocker shown while it moves.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

/// A sliding panel; panels can be chained so that one call moves several.
class MenuSlide final : public Component {
 public:
  VOLTRIX_COMPONENT(MenuSlide)
  /// The rectangle that moves (its local position).
  Handle<RectTransform> menu;
  /// Offset between the two positions, local interface units.
  glm::vec3 slideAmount{0.0f};
  /// Rest position; the zero vector means "take the panel's position at the first slide".
  glm::vec3 startPos{0.0f};
  /// Duration of a slide, seconds of game time.
  float slideTime = 0.0f;
  /// True: the rest position is the open one and closing moves by `slideAmount`.
  bool startOpen = false;
  /// Shown while the panel moves, to catch clicks.
  Handle<GameObject> buttonBlocker;
  /// A panel that follows every call on this one; may be none.
  Handle<MenuSlide> linkedSlide;

  /// Slides open or closed; once closed, this panel's object is hidden.
  void SlideMenu(bool opening);
  /// The same, but the panel's object stays shown after closing.
  void SlideMenuActive(bool opening);
  /// The movement: to `targetPos`, then this object's visibility becomes `setActive`.
  Routine Slide(glm::vec3 targetPos, bool setActive);

  void VisitFields(FieldVisitor& v) override {
    Field(v, "menu", menu);
    Field(v, "slideAmount", slideAmount);
    Field(v, "startPos", startPos);
    Field(v, "slideTime", slideTime);
    Field(v, "startOpen", startOpen);
    Field(v, "buttonBlocker", buttonBlocker);
    Field(v, "linkedSlide", linkedSlide);
  }

 private:
  void SlideChain(bool opening, bool stayShown);
  bool SlideOne(bool opening, bool stayShown);
};

}  // namespace voltrix
