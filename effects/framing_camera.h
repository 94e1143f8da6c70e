#pragma once
// The framing camera: places the camera so that a built road fills a chosen part of the screen.
// It measures rather than computes: the camera moves in whole world units and two opposite
// corners of the road's box are projected again after every move, until their midpoint sits on
// the wanted screen point and the box's top corner sits at the wanted height.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/mesh/mesh.h"
#include "platform/render/camera.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

/// Frames roads for the level screen (moves its own object; never rotates it).
class CamMoveToFit final : public Component {
 public:
  VOLTRIX_COMPONENT(CamMoveToFit)

  /// Most one-unit moves per measuring loop.
  static constexpr int kMaxMoves = 1001;
  /// Distance the camera starts back from the box centre before zooming in, world units.
  static constexpr float kStartDistance = 400.0f;
  /// How close the midpoint must come to the wanted point, viewport units.
  static constexpr float kCentreTolerance = 0.005f;
  /// Width of the accepted band above `zoomHeight`, viewport units.
  static constexpr float kZoomBand = 0.01f;
  /// Most of the free width the road's box may span, as a share of it.
  static constexpr float kWidthFill = 0.92f;

  /// The camera that projects; must be the camera on this object for the loops to converge.
  Handle<Camera> thisCam;
  /// Margin added on both sides of the road along x and z, world units.
  float blockSize = 0.0f;
  /// Viewport point the road's middle goes to when a road is framed.
  glm::vec2 levelScreenCenter{0.5f, 0.5f};
  /// Viewport point beside the side menu; x is computed, y is set in the scene.
  glm::vec2 offsetCenter{0.5f, 0.5f};
  /// Wanted viewport height of the box's top corner.
  float zoomHeight = 0.8f;
  /// Width of the side menu, canvas units.
  float offsetMenuSize = 0.0f;
  /// The interface canvas (its width is the screen width in canvas units).
  Handle<RectTransform> uiCanvas;
  /// The box framed last (world units).
  Bounds lastBounds;
  /// Measuring corners: (min x, max y, max z) and (max x, min y, min z) of the box.
  glm::vec3 upperCorner{0.0f};
  glm::vec3 lowerCorner{0.0f};
  /// Last measured midpoint of the two corners (viewport x, y; z depth).
  glm::vec3 screenPoint{0.0f};

  /// Frames the road under `targetObject` (the built road's root), with zoom.
  void ViewEntireObject(GameObject& targetObject);
  /// Shows `bounds` centred on the viewport point `point`; with `zoom` also sets the distance:
  /// the box's top corner at `zoomHeight`, or farther back where its sides would not fit.
  void CenterOnPoint(const Bounds& bounds, const glm::vec2& point, bool zoom);
  /// Re-centres the last framed box in what the side menu leaves of the width (in portrait,
  /// the middle), without zoom.
  void OffsetCameraOnPoint();
  /// The component-wise mean of two points projected to the viewport by `thisCam`.
  glm::vec3 ScreenPoint(const glm::vec3& upper, const glm::vec3& lower) const;

  /// The box ViewEntireObject frames: the origin and every active "RoadTile" position under
  /// `targetObject`, grown by `blockSize` on both sides along x and z (not y).
  Bounds RoadBox(const GameObject& targetObject) const;
  /// One-unit moves made by the last CenterOnPoint: sideways, vertical, zoom.
  glm::ivec3 lastMoves{0};

  /// Whether the interface canvas (or, without one, the camera) is taller than wide.
  bool Portrait() const;
  /// Share of the viewport's width the road may use: all of it in portrait, where the side
  /// menu stands above the road, else what the side menu leaves.
  float FreeWidth() const;
  /// Whether every corner of `bounds` is in front of the camera and their viewport span is
  /// within `kWidthFill` of `FreeWidth`.
  bool SidesFit(const Bounds& bounds) const;
  /// The leftmost and rightmost viewport x of the corners of `bounds`.
  glm::vec2 HorizontalSpan(const Bounds& bounds) const;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
