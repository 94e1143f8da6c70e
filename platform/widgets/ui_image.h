#pragma once
// Interface images: a tinted sprite filling the element's rectangle.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

/// An image element.
class UiImage final : public Component {
 public:
  VOLTRIX_COMPONENT(UiImage)
  /// Tint as red, green, blue, alpha in 0..1.
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  /// Name of the sprite drawn; empty draws a plain rectangle of the tint.
  std::string sprite;

  void VisitFields(FieldVisitor& v) override {
    Field(v, "color", color);
    Field(v, "sprite", sprite);
  }
};

}  // namespace voltrix
