#pragma once
// Scrolls a material's main texture (a conveyor belt, a flowing river, a tread).
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace voltrix {

/// Moves the "_MainTex" offset of `targetMat` by `Scroll` per second of game time.
class TextureScroll final : public Component {
 public:
  VOLTRIX_COMPONENT(TextureScroll)

  /// Offset change per second of game time, in UV units.
  glm::vec2 Scroll{0.0f};
  /// The current offset (grows from its template value, not from zero).
  glm::vec2 Offset{0.0f};
  /// The shared material scrolled.
  MaterialPtr targetMat;

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
