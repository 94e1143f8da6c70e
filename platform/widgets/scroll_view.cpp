#include "platform/widgets/scroll_view.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace voltrix {

void ScrollRect::SetNormalizedPosition(const glm::vec2& value) {
  normalizedPosition = value;
  RectTransform* moved = content.Get();
  RectTransform* window = viewport ? viewport.Get() : gameObject().GetComponent<RectTransform>();
  if (!moved || !window) return;
  // Only the part of the content that does not fit can scroll.
  const glm::vec2 hidden = glm::max(moved->Size() - window->Size(), glm::vec2(0.0f));
  glm::vec2 anchored = moved->AnchoredPosition();
  if (horizontal) anchored.x = -hidden.x * value.x;
  if (vertical) anchored.y = hidden.y * (1.0f - value.y);
  moved->SetAnchoredPosition(anchored);
}

}  // namespace voltrix
