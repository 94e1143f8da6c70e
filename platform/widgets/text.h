#pragma once
// Text labels. The text may carry inline colour markup (<color=#RRGGBB>...</color>), which the
// drawing resolves; the state here is the raw text.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

/// A text label.
class Text final : public Component {
 public:
  VOLTRIX_COMPONENT(Text)
  /// The shown text, markup included.
  std::string text;
  /// Colour as red, green, blue, alpha in 0..1.
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
  /// Letter height in interface units.
  int fontSize = 14;

  void VisitFields(FieldVisitor& v) override {
    Field(v, "text", text);
    Field(v, "color", color);
    Field(v, "fontSize", fontSize);
  }
};

/// Shows `text` in the label, when it still exists.
inline void SetText(const Handle<Text>& label, const std::string& text) {
  if (Text* t = label.Get()) t->text = text;
}

}  // namespace voltrix
