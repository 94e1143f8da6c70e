#pragma once
// Vertical layouts: stack the element's children from the top, in child order.
#include "platform/core/component.h"

namespace voltrix {

/// Places the active children that have rectangles one under another, in child order, every
/// frame while enabled. Disabled, it leaves them wherever they are (so they can be animated).
class VerticalLayoutGroup final : public Component {
 public:
  VOLTRIX_COMPONENT(VerticalLayoutGroup)
  /// Space between children, interface units.
  float spacing = 0.0f;
  /// Inner margins, interface units.
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;

  /// Places the children now.
  void Layout();
  /// Height the children need: top padding plus heights and spacing.
  float ContentHeight() const;

  void OnEnable() override { Layout(); }
  void LateUpdate() override { Layout(); }

  void VisitFields(FieldVisitor& v) override {
    Field(v, "spacing", spacing);
    Field(v, "paddingLeft", paddingLeft);
    Field(v, "paddingTop", paddingTop);
  }
};

}  // namespace voltrix
