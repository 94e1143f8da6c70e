#pragma once
// The sun: one directional light with a sky and ground ambient.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

/// A directional light shining along its object's +z, with hemisphere ambient light: surfaces
/// facing up get `ambientSky`, facing down `ambientGround`, and a blend between.
class Light final : public Component {
 public:
  VOLTRIX_COMPONENT(Light)

  /// Colour of the direct light (RGB 0..1) and its strength.
  glm::vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;
  glm::vec4 ambientSky{0.50f, 0.56f, 0.66f, 1.0f};
  glm::vec4 ambientGround{0.30f, 0.27f, 0.24f, 1.0f};
  /// Casts shadows when the render quality allows them.
  bool shadows = true;
  /// How much of the direct light a shadow takes away, 0..1.
  float shadowStrength = 0.75f;
  /// Shadows are drawn within this distance of what the camera looks at, world units.
  float shadowDistance = 80.0f;

  /// The direction the light travels (world, unit length).
  glm::vec3 Direction() const;

  /// The first active and enabled light, in creation order, or null.
  static Light* Main();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
