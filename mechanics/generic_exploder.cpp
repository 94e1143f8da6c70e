// Things that burn when they hit the ground.
#include "mechanics/generic_exploder.h"

#include "effects/material_instance_value.h"
#include "platform/core/maths.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {

void GenericExploder::OnCollisionEnter(const Collision& collision) {
  if (collision.collider && collision.gameObject().CompareTag("Ground")) Boom();
}

void GenericExploder::Boom() {
  // 1.
  if (boomed) return;
  boomed = true;
  // 2. The run tracker fails a level whose target has become remains, and the runner clears
  // remains when a run stops.
  gameObject().tag = "Remains";
  // 3. Frozen where it burns.
  if (!keepRigid) {
    if (RigidBody* body = thisRigid.Get()) body->isKinematic = true;
    transform().SetRotation(QuatFromEuler(explosionRot));
  }
  // 4. A new list: the shared flame in every slot (the animation below makes its own copies).
  if (MeshRenderer* renderer = thisRenderer.Get())
    renderer->SetSharedMaterials(std::vector<MaterialPtr>(renderer->sharedMaterials().size(), flame));
  // 5. A copy made without a parent goes to the main scene, out of the simulation.
  if (GameObject* effect = explosion.Get()) {
    if (keepRigid) {
      effect->SetActive(true);
    } else {
      GameObject* copy = Instantiate(*effect, transform().Position(), transform().Rotation());
      if (Scene* main = SceneManager::Main(); main && copy->GetScene() != main)
        SceneManager::MoveToScene(*copy, *main);
      copy->SetActive(true);
    }
  }
  // 6.
  for (const Handle<GameObject>& part : disable)
    if (GameObject* o = part.Get()) o->SetActive(false);
  // 7.
  if (MaterialInstanceValue* anim = matAnim.Get()) anim->StartAnim();
}

void GenericExploder::VisitFields(FieldVisitor& v) {
  Field(v, "explosion", explosion);
  Field(v, "disable", disable);
  Field(v, "thisRenderer", thisRenderer);
  Field(v, "thisRigid", thisRigid);
  Field(v, "explosionRot", explosionRot);
  Field(v, "matAnim", matAnim);
  Field(v, "keepRigid", keepRigid);
  Field(v, "boomed", boomed);
}

}  // namespace voltrix
