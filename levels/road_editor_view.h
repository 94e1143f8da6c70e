#pragma once
// Where the road editor's camera stands: it looks down at a fixed angle and is placed so the
// piece at the cursor and its neighbours fill the part of the screen the editor's panels leave
// free, however long the road and wherever the piece lies on it.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/mesh/mesh.h"

namespace voltrix {

class Road;
class TrackBuilder;

/// A rectangle of the viewport, units 0..1 from the lower left.
struct ViewportRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
};

/// The nearest camera position from which every corner of `box` projects inside `free`, for a
/// camera turned `rotation` (looking along its +z) with vertical `fieldOfView` (degrees) and
/// width over height `aspect`; every corner stays at least `nearest` in front of it. Among
/// those, the one that leaves equal room on both sides each way.
glm::vec3 FramingPosition(const Bounds& box, const glm::quat& rotation, float fieldOfView, float aspect,
                          const ViewportRect& free, float nearest);

/// The world box of the placed pieces `index - 1` to `index + 1` of the last build, without
/// their supports (which reach down to the floor); empty when nothing is placed at `index`.
Bounds CursorNeighbourhood(const TrackBuilder& builder, const Road& road, int index);

}  // namespace voltrix
