/*
 * Derives an element's rectangle on each call from its anchors, pivot and sizeDelta and the
 * parent's current size, caching nothing. Size and AnchorReference reach upwards through
 * ParentRect, so a resized ancestor shows at the next read. Position is stored just once, as the
 * transform's local position; the anchored position and the corner offsets are computed from it,
 * and their setters convert back to it.
 */
#include "platform/widgets/rect_transform.h"

#include "platform/core/game_object.h"

namespace voltrix {

RectTransform* RectTransform::ParentRect() const {
  Transform* parent = transform().Parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

// In a parent 200 wide, anchors 0.25 to 0.75 span 100; a sizeDelta of -20 leaves 80, and a pivot
// of 0.5 puts min at -40.
UiRect RectTransform::Rect() const {
  glm::vec2 span(0.0f);
  if (const RectTransform* parent = ParentRect()) span = parent->Size() * (anchorMax - anchorMin);
  UiRect rect;
  rect.size = span + sizeDelta;
  rect.min = -pivot * rect.size;
  return rect;
}

void RectTransform::SetSize(const glm::vec2& size) {
  glm::vec2 span(0.0f);
  if (const RectTransform* parent = ParentRect()) span = parent->Size() * (anchorMax - anchorMin);
  sizeDelta = size - span;
}

glm::vec2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect();
  if (!parent) return glm::vec2(0.0f);
  const UiRect parentRect = parent->Rect();
  // The pivot interpolates between the anchors, so a stretched element keeps its position
  // when the parent resizes.
  const glm::vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return parentRect.min + parentRect.size * anchor;
}

glm::vec3 RectTransform::LocalPosition() const {
  return transform().LocalPosition();
}

void RectTransform::SetLocalPosition(const glm::vec3& value) { transform().SetLocalPosition(value); }

glm::vec2 RectTransform::AnchoredPosition() const {
  return glm::vec2(LocalPosition()) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const glm::vec2& value) {
  const glm::vec2 local = AnchorReference() + value;
  SetLocalPosition(glm::vec3(local, LocalPosition().z));
}

glm::vec2 RectTransform::OffsetMin() const { return AnchoredPosition() - sizeDelta * pivot; }

// Keeps the opposite corner still: the size loses the change while the pivot moves by (1 - pivot)
// of it, which cancel out in OffsetMax. The change must be taken first, because OffsetMin reads
// sizeDelta.
void RectTransform::SetOffsetMin(const glm::vec2& value) {
  const glm::vec2 change = value - OffsetMin();
  sizeDelta -= change;
  SetAnchoredPosition(AnchoredPosition() + change * (glm::vec2(1.0f) - pivot));
}

glm::vec2 RectTransform::OffsetMax() const {
  return AnchoredPosition() + sizeDelta * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(const glm::vec2& value) {
  const glm::vec2 change = value - OffsetMax();
  sizeDelta += change;
  SetAnchoredPosition(AnchoredPosition() + change * pivot);
}

RectTransform& EnsureRect(GameObject& object) {
  if (RectTransform* rect = object.GetComponent<RectTransform>()) return *rect;
  return *object.AddComponent<RectTransform>();
}

}  // namespace voltrix
