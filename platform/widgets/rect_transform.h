#pragma once
// Interface rectangles: anchors in the parent's rectangle, a pivot, a size and offsets, on top
// of the object's ordinary transform (whose local position places the pivot).
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/fields.h"

namespace voltrix {

/// Declares a 2-vector field (seen by visitors as a 3-vector with z = 0).
inline void Field(FieldVisitor& v, const char* name, glm::vec2& value) {
  glm::vec3 wide(value, 0.0f);
  v.OnVec3(name, wide);
  value = glm::vec2(wide);
}

/// A rectangle in local interface units. Coordinates are in the owner's local space with the
/// origin at the pivot; x grows right, y grows up.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 size{0.0f};
  glm::vec2 Max() const { return min + size; }
  glm::vec2 Center() const { return min + size * 0.5f; }
};

/// The rectangle of an interface element. Without a rectangle above it, its size is `sizeDelta`
/// and its anchors refer to a point at the parent's origin.
class RectTransform final : public Component {
 public:
  VOLTRIX_COMPONENT(RectTransform)

  /// Lower-left and upper-right anchors, as fractions of the parent's rectangle.
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  /// The point of this rectangle that the local position places, as a fraction of its size.
  glm::vec2 pivot{0.5f, 0.5f};
  /// Size beyond the anchored span, in interface units.
  glm::vec2 sizeDelta{100.0f, 100.0f};

  /// This rectangle in its own coordinates.
  UiRect Rect() const;
  /// Width and height in interface units.
  glm::vec2 Size() const { return Rect().size; }
  /// Sets width and height, keeping anchors, pivot and position.
  void SetSize(const glm::vec2& size);

  /// Local position (the pivot's place in the parent's coordinates); the same value as the
  /// transform's local position.
  glm::vec3 LocalPosition() const;
  void SetLocalPosition(const glm::vec3& value);
  /// The pivot's offset from the anchors' reference point.
  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(const glm::vec2& value);
  /// Offsets of the lower-left and upper-right corners from their anchors.
  glm::vec2 OffsetMin() const;
  void SetOffsetMin(const glm::vec2& value);
  glm::vec2 OffsetMax() const;
  void SetOffsetMax(const glm::vec2& value);

  /// The rectangle of the parent element, or null at the top of an interface.
  RectTransform* ParentRect() const;

  void VisitFields(FieldVisitor& v) override {
    Field(v, "anchorMin", anchorMin);
    Field(v, "anchorMax", anchorMax);
    Field(v, "pivot", pivot);
    Field(v, "sizeDelta", sizeDelta);
  }

 private:
  glm::vec2 AnchorReference() const;
};

/// The rectangle of an object, adding one if it has none.
RectTransform& EnsureRect(GameObject& object);

}  // namespace voltrix
