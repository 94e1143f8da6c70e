#pragma once
// Builders of the low-poly primitives that vehicles, road pieces and accessories are made of.
// Every builder gives flat normals (faces do not share vertices across an edge) and one
// sub-mesh, wound as mesh.h describes.
#include <vector>

#include <glm/glm.hpp>

#include "platform/mesh/mesh.h"

namespace voltrix {

/// A box of `size` (world units) centred on `center`: 12 triangles, 24 vertices, each face's
/// UVs running 0..1.
Mesh BoxMesh(const glm::vec3& size = glm::vec3(1.0f), const glm::vec3& center = glm::vec3(0.0f));

/// A ramp inside the box of `size` around `center`: its slope rises along +z from the bottom
/// front edge (−z) to the top back edge (+z); 8 triangles.
Mesh WedgeMesh(const glm::vec3& size = glm::vec3(1.0f), const glm::vec3& center = glm::vec3(0.0f));

/// A prism of `sides` flat faces (at least 3) standing along y, `height` tall, its corners
/// `radius` from the axis, centred on `center`, with flat capped ends: 4 × sides − 4 triangles.
/// The first corner lies on +z. Sides' UVs: u around 0..1, v bottom to top 0..1; caps planar.
Mesh CylinderMesh(float radius = 0.5f, float height = 1.0f, int sides = 12,
                  const glm::vec3& center = glm::vec3(0.0f));

/// A pyramid of `sides` flat faces (at least 3) standing along y: its base polygon `radius`
/// from the axis at the bottom, its apex `height` above, centred on `center` (half the height
/// each way): 2 × sides − 2 triangles. The first base corner lies on +z.
Mesh ConeMesh(float radius = 0.5f, float height = 1.0f, int sides = 12,
              const glm::vec3& center = glm::vec3(0.0f));

/// A flat rectangle in the x-z plane facing +y, `size.x` by `size.y` world units around
/// `center`, cut into `subdivisions.x` by `subdivisions.y` cells (at least 1 each), each two
/// triangles. UVs run 0..1 across the whole plane.
Mesh PlaneMesh(const glm::vec2& size = glm::vec2(10.0f), const glm::ivec2& subdivisions = {1, 1},
               const glm::vec3& center = glm::vec3(0.0f));

/// How a profile is swept.
struct ExtrudeOptions {
  /// Joins the last profile point back to the first (a tube rather than a strip).
  bool closedProfile = false;
  /// Closes both ends with flat caps (closed profiles only).
  bool capEnds = false;
  /// The direction the profile's y axis leans toward along the whole path.
  glm::vec3 up{0.0f, 1.0f, 0.0f};
};

/// Sweeps a 2D profile along a path of at least two points. The profile's x runs to the path's
/// right and y up (in world units); each profile edge faces its left side (its direction turned
/// counter-clockwise), so a road surface drawn from left to right faces up and a closed profile
/// drawn clockwise faces out. Joints are mitred so the cross-section keeps its width.
/// UVs: u across the profile 0..1, v along the path in units of the profile's length.
/// Triangles: 2 × (path points − 1) × profile edges, plus 2 × (profile points − 2) for caps.
Mesh ExtrudeAlongPath(const std::vector<glm::vec2>& profile, const std::vector<glm::vec3>& path,
                      const ExtrudeOptions& options = {});

/// Sweeps a profile straight along +z from z = 0 to z = `length`.
Mesh ExtrudeByLength(const std::vector<glm::vec2>& profile, float length,
                     const ExtrudeOptions& options = {});

}  // namespace voltrix
