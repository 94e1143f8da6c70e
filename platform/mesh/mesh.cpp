/*
 * Implements the bounds arithmetic, mesh queries and normal generation that work on plain arrays.
 * Bounds grow from an empty state by taking in points, and the mesh's own bounds are built the
 * same way. The normal functions index positions without range checks, so they need a mesh whose
 * indices Problem() would accept.
 */
#include "platform/mesh/mesh.h"

#include <limits>

namespace voltrix {

// Size components must not be negative, or min would exceed max. Centre 1 and size 4 on an axis
// give -1 to 3.
Bounds Bounds::FromCenterSize(const glm::vec3& center, const glm::vec3& size) {
  Bounds b;
  b.min = center - size * 0.5f;
  b.max = center + size * 0.5f;
  b.empty = false;
  return b;
}

void Bounds::Encapsulate(const glm::vec3& point) {
  // The zeros in a new Bounds are placeholders; without this case every box would also stretch to
  // the origin.
  if (empty) {
    min = max = point;
    empty = false;
    return;
  }
  min = glm::min(min, point);
  max = glm::max(max, point);
}

void Bounds::Encapsulate(const Bounds& other) {
  // For the same reason an empty box must not contribute its zeros. Otherwise its two opposite
  // corners are enough to cover it.
  if (other.empty) return;
  Encapsulate(other.min);
  Encapsulate(other.max);
}

bool Bounds::Contains(const glm::vec3& point) const {
  if (empty) return false;
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y &&
         point.z >= min.z && point.z <= max.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  if (empty || other.empty) return false;
  return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y &&
         max.y >= other.min.y && min.z <= other.max.z && max.z >= other.min.z;
}

Bounds Bounds::TransformedBy(const glm::mat4& matrix) const {
  Bounds out;
  if (empty) return out;
  // The three bits of the counter choose max or min for x, y and z: corner 5 (binary 101) is
  // max.x, min.y, max.z.
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 p((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                      (corner & 4) ? max.z : min.z);
    out.Encapsulate(glm::vec3(matrix * glm::vec4(p, 1.0f)));
  }
  return out;
}

std::size_t Mesh::TriangleCount() const {
  std::size_t indices = 0;
  for (const auto& sub : subMeshes) indices += sub.size();
  return indices / 3;
}

std::vector<std::uint32_t> Mesh::AllIndices() const {
  std::vector<std::uint32_t> all;
  for (const auto& sub : subMeshes) all.insert(all.end(), sub.begin(), sub.end());
  return all;
}

Bounds Mesh::LocalBounds() const {
  Bounds b;
  for (const glm::vec3& p : positions) b.Encapsulate(p);
  return b;
}

Bounds Mesh::BoundsUnder(const glm::mat4& matrix) const {
  Bounds b;
  for (const glm::vec3& p : positions) b.Encapsulate(glm::vec3(matrix * glm::vec4(p, 1.0f)));
  return b;
}

// Stops at the first problem found. Sub-meshes are numbered from 0 in the text.
std::string Mesh::Problem() const {
  const std::size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return "normals and positions differ in count";
  if (!uvs.empty() && uvs.size() != n) return "UVs and positions differ in count";
  if (!colors.empty() && colors.size() != n) return "colours and positions differ in count";
  if (subMeshes.empty()) return "the mesh has no sub-mesh";
  for (std::size_t s = 0; s < subMeshes.size(); ++s) {
    if (subMeshes[s].size() % 3 != 0)
      return "sub-mesh " + std::to_string(s) + " does not hold whole triangles";
    for (std::uint32_t index : subMeshes[s])
      if (index >= n)
        return "sub-mesh " + std::to_string(s) + " refers to vertex " + std::to_string(index) +
               " of " + std::to_string(n);
  }
  return {};
}

void RecalculateNormals(Mesh& mesh) {
  // Starts from zero because the faces are summed into it; old normals are dropped.
  mesh.normals.assign(mesh.positions.size(), glm::vec3(0.0f));
  for (const auto& sub : mesh.subMeshes) {
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      const glm::vec3& a = mesh.positions[sub[i]];
      const glm::vec3& b = mesh.positions[sub[i + 1]];
      const glm::vec3& c = mesh.positions[sub[i + 2]];
      // The unnormalised cross product is twice the area: larger faces weigh more.
      const glm::vec3 weighted = glm::cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) mesh.normals[sub[i + k]] += weighted;
    }
  }
  for (glm::vec3& n : mesh.normals) {
    const float length = glm::length(n);
    // A vertex of only degenerate faces keeps a usable normal instead of NaN.
    n = length > std::numeric_limits<float>::min() ? n / length : glm::vec3(0, 1, 0);
  }
}

void MakeFlatShaded(Mesh& mesh) {
  Mesh flat;
  // UVs or colours that don't match the positions in count are left out, so indexing them below
  // stays in range.
  const bool hasUvs = mesh.uvs.size() == mesh.positions.size() && !mesh.uvs.empty();
  const bool hasColors = mesh.colors.size() == mesh.positions.size() && !mesh.colors.empty();
  flat.subMeshes.assign(mesh.subMeshes.size(), {});
  for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
    for (std::uint32_t index : mesh.subMeshes[s]) {
      // The new index is the vertex count before the push. A cube of 8 shared vertices and 12
      // triangles ends up with 36 vertices.
      flat.subMeshes[s].push_back(static_cast<std::uint32_t>(flat.positions.size()));
      flat.positions.push_back(mesh.positions[index]);
      if (hasUvs) flat.uvs.push_back(mesh.uvs[index]);
      if (hasColors) flat.colors.push_back(mesh.colors[index]);
    }
  }
  // With no vertex shared, each sum holds a single face, so the result is that face's normal.
  RecalculateNormals(flat);
  mesh = std::move(flat);
}

}  // namespace voltrix
