/*
 * Bakes placed meshes into one by appending each instance's transformed vertices and then its
 * triangles, shifted to where those vertices landed. A first pass over the instances settles the
 * vertex total and whether colours are needed, because the second pass must keep every vertex
 * array the same length.
 */
#include "platform/mesh/combine.h"

#include <glm/gtc/matrix_inverse.hpp>

namespace voltrix {

Mesh CombineMeshes(const std::vector<CombineInstance>& instances, SubMeshMode mode) {
  Mesh out;
  // A new Mesh already holds one empty sub-mesh, which would become a stray first slot in Keep
  // mode.
  out.subMeshes.clear();
  if (mode == SubMeshMode::Merge) out.subMeshes.emplace_back();
  bool anyColors = false;
  std::size_t vertices = 0;
  for (const CombineInstance& instance : instances) {
    anyColors |= !instance.mesh.colors.empty();
    vertices += instance.mesh.VertexCount();
  }
  out.positions.reserve(vertices);
  out.normals.reserve(vertices);
  out.uvs.reserve(vertices);

  for (const CombineInstance& instance : instances) {
    const Mesh& mesh = instance.mesh;
    const glm::mat4& m = instance.transform;
    // Normals go through the inverse transpose so non-uniform scale keeps them perpendicular.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(m));
    // Scaling by (-1, 1, 1) gives determinant -1: a mirror.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    // Taken before this instance adds vertices: after a 24-vertex mesh, index 0 becomes 24.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const std::size_t count = mesh.VertexCount();
    for (std::size_t i = 0; i < count; ++i) {
      out.positions.emplace_back(m * glm::vec4(mesh.positions[i], 1.0f));
      if (i < mesh.normals.size()) {
        const glm::vec3 n = normalMatrix * mesh.normals[i];
        const float length = glm::length(n);
        // A zero normal stays zero rather than becoming NaN.
        out.normals.push_back(length > 0.0f ? n / length : n);
      } else {
        out.normals.emplace_back(0, 1, 0);
      }
      out.uvs.push_back(i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f));
      if (anyColors)
        out.colors.push_back(i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f));
    }
    for (const auto& sub : mesh.subMeshes) {
      if (mode == SubMeshMode::Keep) out.subMeshes.emplace_back();
      auto& target = out.subMeshes.back();
      target.reserve(target.size() + sub.size());
      for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
        // A mirror turns clockwise corners anticlockwise: swap two to keep the front outside.
        target.push_back(base + sub[t]);
        target.push_back(base + sub[mirrored ? t + 2 : t + 1]);
        target.push_back(base + sub[mirrored ? t + 1 : t + 2]);
      }
    }
  }
  // Keep mode without any source sub-meshes still yields one, as Mesh::Problem requires.
  if (out.subMeshes.empty()) out.subMeshes.emplace_back();
  return out;
}

}  // namespace voltrix
