#include "effects/menu_slide.h"

#include <algorithm>
#include <vector>

#include "platform/core/time.h"

namespace voltrix {

namespace {
void Show(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}
}  // namespace

void MenuSlide::SlideMenu(bool opening) { SlideChain(opening, false); }

void MenuSlide::SlideMenuActive(bool opening) { SlideChain(opening, true); }

void MenuSlide::SlideChain(bool opening, bool stayShown) {
  // A chain that loops back would move its panels forever; each panel moves once per call.
  std::vector<MenuSlide*> moved;
  for (MenuSlide* panel = this; panel; panel = panel->linkedSlide.Get()) {
    if (std::find(moved.begin(), moved.end(), panel) != moved.end()) break;
    moved.push_back(panel);
    // A panel under a hidden parent ignores the call, and so does the rest of its chain.
    if (!panel->SlideOne(opening, stayShown)) break;
  }
}

bool MenuSlide::SlideOne(bool opening, bool stayShown) {
  Transform* parent = transform().Parent();
  if (parent && !parent->gameObject().ActiveInHierarchy()) return false;
  RectTransform* rect = menu.Get();
  if (!rect) return false;
  if (startPos == glm::vec3(0.0f)) startPos = rect->LocalPosition();
  gameObject().SetActive(true);
  glm::vec3 target;
  if (opening) {
    target = startOpen ? startPos : startPos + slideAmount;
  } else {
    target = startOpen ? startPos + slideAmount : startPos;
  }
  StartRoutine(Slide(target, opening || stayShown));
  return true;
}

Routine MenuSlide::Slide(glm::vec3 targetPos, bool setActive) {
  Show(buttonBlocker, true);
  const glm::vec3 from = menu ? menu->LocalPosition() : targetPos;
  float remaining = slideTime;
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    const float t = std::clamp(1.0f - remaining / slideTime, 0.0f, 1.0f);
    if (RectTransform* rect = menu.Get()) rect->SetLocalPosition(from + (targetPos - from) * t);
    Show(buttonBlocker, true);
    co_await EndOfFrame();
  }
  if (RectTransform* rect = menu.Get()) rect->SetLocalPosition(targetPos);
  // Hiding this object ends this routine at its next wait; there is none after this.
  gameObject().SetActive(setActive);
  Show(buttonBlocker, false);
}

}  // namespace voltrix
