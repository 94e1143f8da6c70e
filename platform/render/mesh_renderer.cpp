/*
 * Keeps two lists of equal length, the materials and a flag per slot for those that count as this
 * renderer's own, and swaps a shared material for a private copy when materials() or material()
 * first asks for it.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/game_object.h"

namespace voltrix {

MeshRenderer::MeshRenderer(std::vector<MaterialPtr> materials)
    : list(std::move(materials)), owned(list.size(), false) {}

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows),
      list(other.list),
      owned(list.size(), false) {}

void MeshRenderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  list = std::move(materials);
  owned.assign(list.size(), false);
}

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
  if (list.empty()) {
    list.push_back(std::move(material));
    owned.push_back(false);
    return;
  }
  list.front() = std::move(material);
  owned.front() = false;
}

const std::vector<MaterialPtr>& MeshRenderer::materials() {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A null slot stays null and unowned, so a material set there later is still treated as
    // shared.
    if (owned[i] || !list[i]) continue;
    list[i] = std::make_shared<Material>(*list[i]);
    owned[i] = true;
  }
  return list;
}

MaterialPtr MeshRenderer::material() {
  const auto& own = materials();
  return own.empty() ? nullptr : own.front();
}

// The flags start true, so materials() returns these without cloning them. Writes stay private
// only if the caller hands them to no other renderer.
void MeshRenderer::SetMaterials(std::vector<MaterialPtr> materials) {
  list = std::move(materials);
  owned.assign(list.size(), true);
}

Bounds MeshRenderer::WorldBounds() const {
  const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
  if (!filter || !filter->SharedMesh()) return {};
  return filter->SharedMesh()->BoundsUnder(transform().LocalToWorldMatrix());
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
  Field(v, "castShadows", castShadows);
  Field(v, "receiveShadows", receiveShadows);
}

}  // namespace voltrix
