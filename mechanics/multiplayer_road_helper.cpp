// The opponent's road, drawn only where it moves.
#include "mechanics/multiplayer_road_helper.h"

#include <vector>

#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"

namespace voltrix {

void MultiplayerRoadHelper::Update() {
  if (!update) return;
  update = false;
  GameObject* root = parent.Get();
  if (!root) return;
  // Deactivating a part below must not cut the walk short: take the parts first.
  std::vector<Handle<GameObject>> parts;
  for (Transform* t : root->GetComponentsInChildren<Transform>(true)) parts.emplace_back(&t->gameObject());
  for (const Handle<GameObject>& handle : parts) {
    GameObject* part = handle.Get();
    if (!part) continue;
    Log::Info(part->name);
    MeshRenderer* renderer = part->GetComponent<MeshRenderer>();
    if (!part->GetComponent<RigidBody>()) {
      if (part->name == "Shadow") {
        part->SetActive(false);
      } else if (renderer) {
        renderer->SetEnabled(false);
      }
    } else if (renderer) {
      renderer->SetSharedMaterial(rigidMat);
    }
    if (switchOffGroundShadows && switchOffGroundShadows(*part)) Log::Info("Shadow placement found");
  }
}

void MultiplayerRoadHelper::VisitFields(FieldVisitor& v) {
  Field(v, "update", update);
  Field(v, "parent", parent);
}

}  // namespace voltrix
