/*
 * Works out where a camera of fixed rotation must stand to show a box inside a free part of the
 * screen. CursorNeighbourhood gathers the world box around the edited piece from the builder's
 * last build, and FramingPosition takes such a box and searches for the shortest distance that
 * fits. At each distance, Allowed turns the box's corners into a range of sideways or vertical
 * camera offsets. A distance fits when neither range is empty.
 */
#include "levels/road_editor_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {

namespace {

// Starts unbounded, so the first corner sets both ends and each further corner can only narrow
// them.
struct Span {
  float low = -std::numeric_limits<float>::infinity();
  float high = std::numeric_limits<float>::infinity();
};

// The camera offsets along one screen axis that keep every corner inside [a0, a1] (in -1..1
// units) at distance `d` back from the box's centre; `along` holds the corners' offsets on that
// axis, `depth` their depths from the centre, `tangent` the half-angle's tangent on that axis.
Span Allowed(const std::vector<float>& along, const std::vector<float>& depth, float d, float tangent, float a0,
             float a1) {
  Span s;
  for (std::size_t i = 0; i < along.size(); ++i) {
    // Half the view's extent at this corner's depth. An offset s must keep (along - s) / reach
    // within a0..a1; with along 1, reach 2 and the range -1..1, s may run from -1 to 3.
    const float reach = (depth[i] + d) * tangent;
    s.low = std::max(s.low, along[i] - a1 * reach);
    s.high = std::min(s.high, along[i] - a0 * reach);
  }
  return s;
}

}  // namespace

glm::vec3 FramingPosition(const Bounds& box, const glm::quat& rotation, float fieldOfView, float aspect,
                          const ViewportRect& free, float nearest) {
  const glm::vec3 right = rotation * glm::vec3(1, 0, 0);
  const glm::vec3 up = rotation * glm::vec3(0, 1, 0);
  const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
  const glm::vec3 centre = box.Center();
  std::vector<float> xs, ys, zs;
  for (int i = 0; i < 8; ++i) {
    // The bits of `i` choose the max side of x, y and z: 5 is max x, min y, max z.
    const glm::vec3 corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
    const glm::vec3 q = corner - centre;
    xs.push_back(glm::dot(q, right));
    ys.push_back(glm::dot(q, up));
    zs.push_back(glm::dot(q, forward));
  }
  // The field of view is vertical, so the horizontal tangent is this one times the aspect.
  const float ty = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float tx = ty * aspect;
  // Maps 0..1 to -1..1, so 0.25 becomes -0.5.
  const float ax0 = free.x0 * 2.0f - 1.0f, ax1 = free.x1 * 2.0f - 1.0f;
  const float ay0 = free.y0 * 2.0f - 1.0f, ay1 = free.y1 * 2.0f - 1.0f;
  auto fits = [&](float d) {
    const Span sx = Allowed(xs, zs, d, tx, ax0, ax1);
    const Span sy = Allowed(ys, zs, d, ty, ay0, ay1);
    return sx.low <= sx.high && sy.low <= sy.high;
  };
  // Nothing may lie behind the near limit; from there the allowed spans only widen with distance.
  float low = nearest - *std::min_element(zs.begin(), zs.end());
  // With the closest corner at depth -3 and `nearest` 0.5, `low` is 3.5. Starting `high` at 1 or
  // more lets doubling work even from zero.
  float high = std::max(low, 1.0f);
  // The cap ends the search when no distance fits.
  for (int i = 0; i < 60 && !fits(high); ++i) high *= 2.0f;
  if (!fits(low)) {
    // Halving keeps `high` on the fitting side and `low` on the other, which is why `high` is the
    // one taken afterwards.
    for (int i = 0; i < 60; ++i) {
      const float mid = 0.5f * (low + high);
      (fits(mid) ? high : low) = mid;
    }
    low = high;
  }
  // The spans depend on the distance, so they are computed again for the final one; their
  // midpoints give the offsets.
  const Span sx = Allowed(xs, zs, low, tx, ax0, ax1);
  const Span sy = Allowed(ys, zs, low, ty, ay0, ay1);
  return centre - forward * low + right * (0.5f * (sx.low + sx.high)) + up * (0.5f * (sy.low + sy.high));
}

Bounds CursorNeighbourhood(const TrackBuilder& builder, const Road& road, int index) {
  Bounds box;
  const int placed = static_cast<int>(builder.loadedPieces.size());
  if (index < 0 || index >= placed) return box;
  for (int d = std::max(0, index - 1); d <= std::min(placed - 1, index + 1); ++d) {
    const GameObject* piece = builder.loadedPieces[static_cast<std::size_t>(d)].Get();
    if (!piece) continue;
    std::vector<const GameObject*> supports;
    // The road's list may be shorter than the last build; such a piece is then boxed without
    // leaving any supports out.
    if (d < static_cast<int>(road.pieces.size())) {
      const auto kind = static_cast<std::size_t>(road.pieces[static_cast<std::size_t>(d)]);
      if (kind < builder.trackPieces.size() && builder.trackPieces[kind])
        for (const auto& support : builder.trackPieces[kind]->supports)
          if (const GameObject* s = support.Get()) supports.push_back(s);
    }
    // Counts the piece's origin even if none of its meshes are taken.
    box.Encapsulate(piece->transform().Position());
    for (const MeshRenderer* renderer : piece->GetComponentsInChildren<MeshRenderer>()) {
      bool underSupport = false;
      // `supports` belong to the catalogue piece, not to the placed one, so they are matched by
      // name. The walk goes up from the mesh and stops before the piece's root.
      for (const Transform* t = &renderer->transform(); t && t != &piece->transform(); t = t->Parent())
        for (const GameObject* s : supports) underSupport = underSupport || t->gameObject().name == s->name;
      if (!underSupport) box.Encapsulate(renderer->WorldBounds());
    }
  }
  return box;
}

}  // namespace voltrix
