#pragma once
// Geometric checks shared by the mesh tests: facing, flatness and enclosed volume.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/mesh/mesh.h"

namespace voltrix::test {

/// The normal a triangle's winding gives it (clockwise front, see mesh.h).
inline glm::vec3 WindingNormal(const Mesh& mesh, std::uint32_t a, std::uint32_t b,
                               std::uint32_t c) {
  const glm::vec3 n =
      glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
  return glm::normalize(n);
}

/// Signed enclosed volume: positive only when the mesh is closed and every face looks out.
inline double SignedVolume(const Mesh& mesh) {
  double volume = 0;
  for (const auto& sub : mesh.subMeshes)
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      const glm::dvec3 a = mesh.positions[sub[i]], b = mesh.positions[sub[i + 1]],
                       c = mesh.positions[sub[i + 2]];
      volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
  return volume;
}

/// Every vertex normal is unit length and equals its triangle's winding normal (flat shading).
inline ::testing::AssertionResult NormalsAreFlatAndMatchWinding(const Mesh& mesh) {
  for (const auto& sub : mesh.subMeshes)
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      const glm::vec3 face = WindingNormal(mesh, sub[i], sub[i + 1], sub[i + 2]);
      for (int k = 0; k < 3; ++k) {
        const glm::vec3 n = mesh.normals[sub[i + k]];
        if (std::abs(glm::length(n) - 1.0f) > 1e-4f || glm::dot(n, face) < 0.9999f)
          return ::testing::AssertionFailure()
                 << "triangle " << i / 3 << " corner " << k << " normal (" << n.x << ", " << n.y
                 << ", " << n.z << ") against its face (" << face.x << ", " << face.y << ", "
                 << face.z << ")";
      }
    }
  return ::testing::AssertionSuccess();
}

}  // namespace voltrix::test
