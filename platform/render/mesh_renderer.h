#pragma once
// The mesh an object shows and the materials it is drawn with.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/mesh/mesh.h"
#include "platform/render/material.h"

namespace voltrix {

/// Holds the mesh an object shows. Meshes are shared and never change once handed over: a new
/// shape is a new mesh.
class MeshFilter final : public Component {
 public:
  VOLTRIX_COMPONENT(MeshFilter)
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<const Mesh> mesh) : mesh(std::move(mesh)) {}
  MeshFilter(const MeshFilter& other) = default;

  /// The shared mesh, or null.
  const std::shared_ptr<const Mesh>& SharedMesh() const { return mesh; }
  void SetSharedMesh(std::shared_ptr<const Mesh> value) { mesh = std::move(value); }

 private:
  std::shared_ptr<const Mesh> mesh;
};

/// Draws the object's MeshFilter mesh: sub-mesh i with material i. Extra materials draw the
/// last sub-mesh again (an overlay); sub-meshes without a material are not drawn. Disabling the
/// component (or deactivating the object) stops the drawing.
class MeshRenderer final : public Component {
 public:
  VOLTRIX_COMPONENT(MeshRenderer)
  MeshRenderer() = default;
  explicit MeshRenderer(std::vector<MaterialPtr> materials);
  /// Copies keep the shared list; materials the original made for itself are shared by the
  /// copy until the copy asks for its own.
  MeshRenderer(const MeshRenderer& other);

  /// The material list as set, shared with other renderers.
  const std::vector<MaterialPtr>& sharedMaterials() const { return list; }
  /// Replaces the whole list (the scan effect swaps lists and later restores the recorded one).
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  /// The first material, or null.
  MaterialPtr sharedMaterial() const { return list.empty() ? nullptr : list.front(); }
  /// Replaces the first entry (or makes the list one entry long if it was empty).
  void SetSharedMaterial(MaterialPtr material);

  /// This renderer's own materials: on the first call each shared entry is replaced by a copy
  /// of it that only this renderer uses, so writes through them change this renderer alone.
  /// Later calls return the same copies.
  const std::vector<MaterialPtr>& materials();
  /// The first own material (see materials()), or null.
  MaterialPtr material();
  /// Replaces the list with materials that count as this renderer's own.
  void SetMaterials(std::vector<MaterialPtr> materials);

  bool castShadows = true;
  bool receiveShadows = true;

  /// World-space bounds of the mesh under this object's transform; empty without a mesh.
  Bounds WorldBounds() const;

  void VisitFields(FieldVisitor& v) override;

 private:
  std::vector<MaterialPtr> list;
  std::vector<bool> owned;  // per slot: a copy made for this renderer alone
};

}  // namespace voltrix
