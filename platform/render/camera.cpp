/*
 * Turns points and rays between world, viewport and pixel space for a perspective camera, and
 * finds the cameras that are in use. World to viewport goes through the view and projection
 * matrices; the way back uses the field of view and aspect directly, with no matrix inverse. The
 * pixel versions only scale the viewport ones, so the two stay in step.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/render/screen.h"

namespace voltrix {

float Camera::Aspect() const {
  // Zero or less means no override. The casts below keep the fraction: 1280 by 720 gives 1.78,
  // where integers would give 1.
  if (aspectOverride > 0.0f) return aspectOverride;
  return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

int Camera::PixelWidth() const { return Screen::Width(); }
int Camera::PixelHeight() const { return Screen::Height(); }

glm::mat4 Camera::WorldToCameraMatrix() const {
  // The inverse of the camera's rigid pose: scale on a camera object does not distort the view.
  const glm::mat3 rotation = glm::mat3_cast(transform().Rotation());
  const glm::mat3 inverseRotation = glm::transpose(rotation);
  glm::mat4 view(inverseRotation);
  // Minus the position, expressed in camera axes, so the camera's own position maps to the origin.
  view[3] = glm::vec4(-(inverseRotation * transform().Position()), 1.0f);
  return view;
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Left-handed: camera space looks along +z, which is also the direction depth grows in.
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec4 view = WorldToCameraMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = ProjectionMatrix() * view;
  // w equals the view depth here, so a point behind the camera comes out mirrored; callers must
  // check that z is positive before using x and y.
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float z = viewport.z;
  // At 60 degrees and aspect 2, viewport (1, 0.5, 10) gives x = 1 * 0.577 * 2 * 10 = 11.5 and y =
  // 0.
  const glm::vec3 local((viewport.x * 2.0f - 1.0f) * tanHalf * Aspect() * z,
                        (viewport.y * 2.0f - 1.0f) * tanHalf * z, z);
  return transform().Position() + transform().Rotation() * local;
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  const glm::vec3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  // A near distance above zero keeps this difference from being a zero vector, which cannot be
  // normalised.
  return {onNear, glm::normalize(onNear - transform().Position())};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * PixelWidth(), v.y * PixelHeight(), v.z};
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay({screen.x / PixelWidth(), screen.y / PixelHeight(), screen.z});
}

Camera* Camera::Main() {
  for (GameObject* o : FindGameObjectsWithTag("MainCamera"))
    if (Camera* c = o->GetComponent<Camera>(); c && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> cameras;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    if (!o || !o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
    for (Camera* c : o->GetComponents<Camera>())
      if (c->IsActiveAndEnabled()) cameras.push_back(c);
  }
  // Stable: cameras of equal depth keep creation order.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

void Camera::VisitFields(FieldVisitor& v) {
  Field(v, "fieldOfView", fieldOfView);
  Field(v, "nearClipPlane", nearClipPlane);
  Field(v, "farClipPlane", farClipPlane);
  Field(v, "clearColor", clearColor);
  Field(v, "depth", depth);
  Field(v, "fogStart", fogStart);
  Field(v, "fogEnd", fogEnd);
}

}  // namespace voltrix
