/*
 * Repaints the mesh renderers below an object by writing their shared material lists. SetAllMats
 * overwrites each list outright, while ReplaceMats edits a copy and writes it back only if a slot
 * matched.
 */
#include "effects/set_all_materials.h"

#include <cassert>
#include <vector>

#include "platform/render/mesh_renderer.h"

namespace voltrix {

void SetAllMaterials::SetAllMats(GameObject& parent, const MaterialPtr& mat) const {
  assert(mat && "SetAllMats needs a material to paint with");
  for (MeshRenderer* renderer : parent.GetComponentsInChildren<MeshRenderer>()) {
    // The slot count is kept: a renderer with three slots gets `mat` three times.
    renderer->SetSharedMaterials(
        std::vector<MaterialPtr>(renderer->sharedMaterials().size(), mat));
  }
}

void SetAllMaterials::ReplaceMats(GameObject& parent, const MaterialPtr& toReplace,
                                  const MaterialPtr& mat) const {
  assert(mat && "ReplaceMats needs a material to paint with");
  for (MeshRenderer* renderer : parent.GetComponentsInChildren<MeshRenderer>()) {
    std::vector<MaterialPtr> slots = renderer->sharedMaterials();
    bool changed = false;
    for (MaterialPtr& slot : slots) {
      // Slots are matched by pointer, so a different material with equal settings stays.
      if (slot != toReplace) continue;
      slot = mat;
      changed = true;
    }
    // Untouched renderers keep their own instances (a lamp that blinks on its own copy).
    if (changed) renderer->SetSharedMaterials(std::move(slots));
  }
}

}  // namespace voltrix
