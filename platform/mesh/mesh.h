#pragma once
// Mesh data: plain arrays usable without a GL context (physics, bounds, content building).
//
// Winding: a triangle's front face is the side from which its corners a, b, c run clockwise.
// In our left-handed frame (x right, y up, z forward) that is the side cross(b - a, c - a)
// points to, so a face normal is normalize(cross(b - a, c - a)) and points out of a solid.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// Axis-aligned bounds in some space.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  bool empty = true;
  /// Bounds from a centre and a full size.
  static Bounds FromCenterSize(const glm::vec3& center, const glm::vec3& size);
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
  /// Grows to contain the point.
  void Encapsulate(const glm::vec3& point);
  /// Grows to contain the other bounds.
  void Encapsulate(const Bounds& other);
  /// True when the point lies inside or on the faces; never for empty bounds.
  bool Contains(const glm::vec3& point) const;
  /// True when the two boxes overlap or touch; never when either is empty.
  bool Intersects(const Bounds& other) const;
  /// The axis-aligned box around these bounds' eight corners after the matrix (looser than
  /// the mesh's own vertices under the matrix, but needs no vertices).
  Bounds TransformedBy(const glm::mat4& matrix) const;
};

/// Triangle mesh: positions, normals and UVs per vertex; index triples per sub-mesh (one
/// sub-mesh per material slot). `colors` is optional: empty, or one RGBA per vertex.
struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::vector<std::uint32_t>> subMeshes{{}};
  std::vector<glm::vec4> colors;

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t SubMeshCount() const { return subMeshes.size(); }
  std::size_t TriangleCount() const;
  /// Every sub-mesh's indices in one list.
  std::vector<std::uint32_t> AllIndices() const;
  /// Bounds of the vertices in the mesh's own space.
  Bounds LocalBounds() const;
  /// Bounds of the vertices after the matrix (exact: every vertex is transformed).
  Bounds BoundsUnder(const glm::mat4& matrix) const;
  /// Empty when the arrays agree (normals, UVs and colours sized like positions or empty,
  /// whole triangles, indices in range); otherwise a sentence saying what is wrong.
  std::string Problem() const;
};

/// Recomputes every vertex normal as the area-weighted mean of the faces that use the vertex.
/// A mesh whose triangles share no vertices (the low-poly builders' output) gets flat normals.
void RecalculateNormals(Mesh& mesh);

/// Gives every triangle vertices of its own and its face normal (the low-poly look), keeping
/// UVs and colours and the sub-mesh split.
void MakeFlatShaded(Mesh& mesh);

}  // namespace voltrix
