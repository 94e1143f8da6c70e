#pragma once
// Scroll views: a content rectangle moved inside a viewport by a normalized position.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

/// A scroll view. Normalized position (0, 1) shows the content's top-left corner, (1, 0) its
/// bottom-right. Values outside 0..1 are kept (an overscroll that the drawing springs back).
class ScrollRect final : public Component {
 public:
  VOLTRIX_COMPONENT(ScrollRect)
  /// The element that moves; its pivot should be at its top-left corner.
  Handle<RectTransform> content;
  /// The visible window; this object's own rectangle when none is set.
  Handle<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;

  glm::vec2 NormalizedPosition() const { return normalizedPosition; }
  /// Sets the position and places the content to show it.
  void SetNormalizedPosition(const glm::vec2& value);

  void VisitFields(FieldVisitor& v) override {
    Field(v, "content", content);
    Field(v, "viewport", viewport);
    Field(v, "horizontal", horizontal);
    Field(v, "vertical", vertical);
    Field(v, "normalizedPosition", normalizedPosition);
  }

 private:
  glm::vec2 normalizedPosition{0.0f, 1.0f};
};

}  // namespace voltrix
