#pragma once
// Mesh combination: many meshes, each under its own matrix, baked into one (the built road's
// combined mesh, a vehicle assembled from primitives).
#include <vector>

#include <glm/glm.hpp>

#include "platform/mesh/mesh.h"

namespace voltrix {

/// One mesh to combine and the matrix that takes it into the combined mesh's space.
struct CombineInstance {
  const Mesh& mesh;
  glm::mat4 transform{1.0f};
};

/// What becomes of the sources' sub-meshes.
enum class SubMeshMode {
  Merge,  ///< every triangle goes into one sub-mesh (one material for all)
  Keep,   ///< each source sub-mesh stays a sub-mesh of its own, in source order
};

/// Bakes the instances into one mesh: positions under each matrix, normals under its inverse
/// transpose (renormalised), UVs as they are; a mirroring matrix flips the winding so faces
/// keep looking out. Colours are kept when any source has them (white for the others).
Mesh CombineMeshes(const std::vector<CombineInstance>& instances,
                   SubMeshMode mode = SubMeshMode::Merge);

/// Bounds in world space of a mesh drawn under `localToWorld` (exact: every vertex).
inline Bounds WorldBounds(const Mesh& mesh, const glm::mat4& localToWorld) {
  return mesh.BoundsUnder(localToWorld);
}

}  // namespace voltrix
