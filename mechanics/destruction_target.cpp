// Targets that vanish when the right thing touches them.
#include "mechanics/destruction_target.h"

#include "platform/physics/collider.h"

namespace voltrix {

void DestructionTarget::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag(destroyTag)) return;
  destroyed = true;
  if (GameObject* effect = particles.Get()) effect->SetActive(true);
  gameObject().SetActive(false);
}

void DestructionTarget::VisitFields(FieldVisitor& v) {
  Field(v, "destroyTag", destroyTag);
  Field(v, "particles", particles);
  Field(v, "destroyed", destroyed);
}

}  // namespace voltrix
