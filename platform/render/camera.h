#pragma once
// Cameras: a view into the scene, and the projection maths between world and screen (usable
// without a GL context: the framing camera measures with it headless).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

class Scene;

/// A half line: `origin` and a unit `direction`.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// What a camera clears before it draws.
enum class CameraClear {
  SolidColor,  ///< colour and depth, to `clearColor`
  DepthOnly,   ///< depth only: draws over the cameras before it
  Nothing,
};

/// A perspective camera looking along its object's +z with its +y up (screen x runs along the
/// object's +x). Viewport coordinates run from (0, 0) at the bottom left to (1, 1) at the top
/// right; a viewport z is the distance in front of the camera along its view axis.
class Camera final : public Component {
 public:
  VOLTRIX_COMPONENT(Camera)

  /// Vertical field of view, degrees.
  float fieldOfView = 60.0f;
  /// Distances of the near and far clipping planes, world units.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// The clear colour (RGBA 0..1); also the colour distant things fade into.
  glm::vec4 clearColor{0.55f, 0.74f, 0.90f, 1.0f};
  CameraClear clearFlags = CameraClear::SolidColor;
  /// Cameras draw in increasing depth.
  float depth = 0.0f;
  /// Layers this camera draws (bit n = layer n).
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  /// When it names a loaded scene, the camera draws that scene's objects alone: a view of one
  /// world among several that stand in the same place. Unset, or gone, every scene is drawn.
  Handle<Scene> onlyScene;
  /// Distance fog toward `clearColor`: starts and ends at these distances, world units;
  /// `fogEnd` of 0 or less switches it off.
  float fogStart = 80.0f;
  float fogEnd = 400.0f;

  /// Width over height of the picture: the screen's unless set.
  float Aspect() const;
  void SetAspect(float value) { aspectOverride = value; }
  void ResetAspect() { aspectOverride = 0.0f; }
  /// The pixel size of the surface it draws on (the screen's).
  int PixelWidth() const;
  int PixelHeight() const;

  /// World to camera space (x right, y up, z forward; no scale).
  glm::mat4 WorldToCameraMatrix() const;
  /// Camera space to clip space (OpenGL clip volume, depth from the near to the far plane).
  glm::mat4 ProjectionMatrix() const;

  /// World point to viewport (x, y in 0..1 inside the view, z its distance in front).
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  /// Viewport point (z: distance in front) back to the world.
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  /// The ray from the near plane through a viewport point (z ignored).
  Ray ViewportPointToRay(const glm::vec3& viewport) const;
  /// World point to pixels from the bottom left (z: distance in front).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  Ray ScreenPointToRay(const glm::vec3& screen) const;

  /// The first active and enabled camera tagged "MainCamera", in creation order, or null.
  static Camera* Main();
  /// Every active and enabled camera, in drawing order (depth, then creation).
  static std::vector<Camera*> AllCameras();

  void VisitFields(FieldVisitor& v) override;

 private:
  float aspectOverride = 0.0f;
};

}  // namespace voltrix
