#pragma once
// Mesh data: plain arrays usable without a GL context (physics, bounds, content building).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix {

/// Axis-aligned bounds in some space.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  bool empty = true;
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
  /// Grows to contain the point.
  void Encapsulate(const glm::vec3& point);
  /// Grows to contain the other bounds.
  void Encapsulate(const Bounds& other);
};

/// Triangle mesh: positions, normals and UVs per vertex; index triples per sub-mesh (one
/// sub-mesh per material slot).
struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::vector<std::uint32_t>> subMeshes{{}};

  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const;
  /// Every sub-mesh's indices in one list.
  std::vector<std::uint32_t> AllIndices() const;
  /// Bounds of the vertices in the mesh's own space.
  Bounds LocalBounds() const;
  /// Bounds of the vertices after the matrix.
  Bounds BoundsUnder(const glm::mat4& matrix) const;
};

}  // namespace voltrix
