#include "effects/framing_camera.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "platform/core/transform.h"

namespace voltrix {

namespace {

// Every active descendant tagged "RoadTile", depth first; an inactive object hides its subtree.
template <class F>
void MeasureTiles(const Transform& parent, F& measure) {
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    const Transform* child = parent.GetChild(i);
    const GameObject& object = child->gameObject();
    if (!object.ActiveInHierarchy()) continue;
    if (object.tag == "RoadTile") measure(child->Position());
    MeasureTiles(*child, measure);
  }
}

// The eight corners of a box.
std::array<glm::vec3, 8> Corners(const Bounds& box) {
  std::array<glm::vec3, 8> out{};
  for (int i = 0; i < 8; ++i)
    out[static_cast<std::size_t>(i)] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                        (i & 4) ? box.max.z : box.min.z};
  return out;
}

}  // namespace

bool CamMoveToFit::Portrait() const {
  const RectTransform* canvas = uiCanvas.Get();
  if (canvas && canvas->Size().x > 0.0f) return canvas->Size().y > canvas->Size().x;
  const Camera* cam = thisCam.Get();
  return cam && cam->Aspect() < 1.0f;
}

float CamMoveToFit::FreeWidth() const {
  // In a portrait window the side menu stands above the road's part of the screen, not beside it.
  const RectTransform* canvas = uiCanvas.Get();
  const float width = canvas ? canvas->Size().x : 0.0f;
  if (Portrait() || width <= 0.0f) return 1.0f;
  return 1.0f - std::clamp(offsetMenuSize / width, 0.0f, 0.9f);
}

glm::vec2 CamMoveToFit::HorizontalSpan(const Bounds& bounds) const {
  glm::vec2 span(std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : Corners(bounds)) {
    const float x = thisCam->WorldToViewportPoint(corner).x;
    span = {std::min(span.x, x), std::max(span.y, x)};
  }
  return span;
}

bool CamMoveToFit::SidesFit(const Bounds& bounds) const {
  for (const glm::vec3& corner : Corners(bounds))
    if (thisCam->WorldToViewportPoint(corner).z <= 0.0f) return false;
  const glm::vec2 span = HorizontalSpan(bounds);
  return span.y - span.x <= FreeWidth() * kWidthFill;
}

Bounds CamMoveToFit::RoadBox(const GameObject& targetObject) const {
  // Starting from zero keeps the origin (the start of every road) inside the box.
  glm::vec3 max(0.0f);
  glm::vec3 min(0.0f);
  const auto measure = [&](const glm::vec3& p) {
    for (int axis = 0; axis < 3; ++axis) {
      if (p[axis] > max[axis]) {
        max[axis] = p[axis];
      } else if (p[axis] < min[axis]) {
        min[axis] = p[axis];
      }
    }
  };
  measure(targetObject.transform().Position());
  MeasureTiles(targetObject.transform(), measure);
  const glm::vec3 centre = (min + max) * 0.5f;
  const glm::vec3 size(max.x - min.x + 2.0f * blockSize, max.y - min.y,
                       max.z - min.z + 2.0f * blockSize);
  return Bounds::FromCenterSize(centre, size);
}

void CamMoveToFit::ViewEntireObject(GameObject& targetObject) {
  lastBounds = RoadBox(targetObject);
  CenterOnPoint(lastBounds, levelScreenCenter, true);
}

glm::vec3 CamMoveToFit::ScreenPoint(const glm::vec3& upper, const glm::vec3& lower) const {
  const Camera* cam = thisCam.Get();
  assert(cam && "CamMoveToFit needs its camera to measure with");
  return (cam->WorldToViewportPoint(upper) + cam->WorldToViewportPoint(lower)) * 0.5f;
}

void CamMoveToFit::CenterOnPoint(const Bounds& bounds, const glm::vec2& point, bool zoom) {
  Transform& self = transform();
  const glm::vec3 centre = bounds.Center();
  const glm::vec3 half = bounds.Extents();
  lastMoves = glm::ivec3(0);
  if (zoom) self.SetPosition(centre - kStartDistance * self.Forward());

  upperCorner = {centre.x - half.x, centre.y + half.y, centre.z + half.z};
  lowerCorner = {centre.x + half.x, centre.y - half.y, centre.z - half.z};
  screenPoint = ScreenPoint(upperCorner, lowerCorner);

  // Sideways along the camera's own right, one unit at a time.
  while (std::fabs(screenPoint.x - point.x) > kCentreTolerance && lastMoves.x < kMaxMoves) {
    self.Translate(screenPoint.x > point.x ? self.Right() : -self.Right());
    screenPoint = ScreenPoint(upperCorner, lowerCorner);
    ++lastMoves.x;
  }
  // Vertically along the world's up, so a tilted camera keeps its height steps level.
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  while (std::fabs(screenPoint.y - point.y) > kCentreTolerance && lastMoves.y < kMaxMoves) {
    self.Translate(screenPoint.y > point.y ? up : -up);
    screenPoint = ScreenPoint(upperCorner, lowerCorner);
    ++lastMoves.y;
  }
  if (!zoom) return;
  // Distance: the top corner's height on screen grows as the camera comes closer.
  float v = thisCam->WorldToViewportPoint(upperCorner).y;
  while ((v < zoomHeight || v > zoomHeight + kZoomBand) && lastMoves.z < kMaxMoves) {
    self.Translate(v > zoomHeight + kZoomBand ? -self.Forward() : self.Forward());
    v = thisCam->WorldToViewportPoint(upperCorner).y;
    ++lastMoves.z;
  }
  // The height alone frames a landscape window; in a narrower one the road's sides would
  // leave the screen at that distance, so the camera backs off until they fit.
  const int heightMoves = lastMoves.z;
  while (!SidesFit(bounds) && lastMoves.z < kMaxMoves) {
    self.Translate(-self.Forward());
    ++lastMoves.z;
  }
  if (lastMoves.z == heightMoves) return;
  // Backing off draws the road toward the view's middle; a road that now spans nearly the
  // whole width is moved sideways only as far as keeps both its sides on screen.
  glm::vec2 span = HorizontalSpan(bounds);
  const float keepIn = (span.y - span.x) * 0.5f + (1.0f - kWidthFill) * 0.25f;
  const float wanted = std::clamp(point.x, keepIn, 1.0f - keepIn);
  for (int moves = 0; std::fabs((span.x + span.y) * 0.5f - wanted) > kCentreTolerance && moves < kMaxMoves; ++moves) {
    self.Translate((span.x + span.y) * 0.5f > wanted ? self.Right() : -self.Right());
    span = HorizontalSpan(bounds);
  }
  screenPoint = ScreenPoint(upperCorner, lowerCorner);
}

void CamMoveToFit::OffsetCameraOnPoint() {
  const float m = 1.0f - FreeWidth();
  offsetCenter.x = m + (1.0f - m) * 0.5f;
  CenterOnPoint(lastBounds, offsetCenter, false);
}

void CamMoveToFit::VisitFields(FieldVisitor& v) {
  Field(v, "thisCam", thisCam);
  Field(v, "blockSize", blockSize);
  Field(v, "levelScreenCenter", levelScreenCenter);
  Field(v, "offsetCenter", offsetCenter);
  Field(v, "zoomHeight", zoomHeight);
  Field(v, "offsetMenuSize", offsetMenuSize);
  Field(v, "uiCanvas", uiCanvas);
  Field(v, "upperCorner", upperCorner);
  Field(v, "lowerCorner", lowerCorner);
  Field(v, "screenPoint", screenPoint);
}

}  // namespace voltrix
