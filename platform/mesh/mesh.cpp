#include "platform/mesh/mesh.h"

namespace voltrix {

void Bounds::Encapsulate(const glm::vec3& point) {
  if (empty) {
    min = max = point;
    empty = false;
    return;
  }
  min = glm::min(min, point);
  max = glm::max(max, point);
}

void Bounds::Encapsulate(const Bounds& other) {
  if (other.empty) return;
  Encapsulate(other.min);
  Encapsulate(other.max);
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

}  // namespace voltrix
