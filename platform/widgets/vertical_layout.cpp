/*
 * Stacks a container's children downwards from its top edge and measures the height they need.
 * Placing and measuring walk the children through the same filter, so a child skipped by one is
 * skipped by the other.
 */
#include "platform/widgets/vertical_layout.h"

#include "platform/core/game_object.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

namespace {
template <class Visit>
void ForEachLaidOut(const Transform& parent, Visit visit) {
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    Transform* child = parent.GetChild(i);
    GameObject& object = child->gameObject();
    if (!object.ActiveSelf() || object.IsBeingDestroyed()) continue;
    if (RectTransform* rect = object.GetComponent<RectTransform>()) visit(*rect);
  }
}
}  // namespace

void VerticalLayoutGroup::Layout() {
  RectTransform* own = gameObject().GetComponent<RectTransform>();
  if (!own) return;
  const UiRect area = own->Rect();
  float top = area.Max().y - paddingTop;
  const float left = area.min.x + paddingLeft;
  ForEachLaidOut(transform(), [&](RectTransform& child) {
    const glm::vec2 size = child.Size();
    const glm::vec3 current = child.LocalPosition();
    // A child is positioned by its pivot, so y is worked back from its top edge: top 100, height
    // 20 and pivot.y 0.5 give 100 - 20 * 0.5 = 90.
    child.SetLocalPosition(
        {left + size.x * child.pivot.x, top - size.y * (1.0f - child.pivot.y), current.z});
    top -= size.y + spacing;
  });
}

float VerticalLayoutGroup::ContentHeight() const {
  float height = paddingTop;
  int count = 0;
  ForEachLaidOut(transform(), [&](RectTransform& child) {
    height += child.Size().y;
    ++count;
  });
  // Gaps lie only between children: three have two, one or none has no gap.
  if (count > 1) height += spacing * static_cast<float>(count - 1);
  return height;
}

}  // namespace voltrix
