/*
 * Finds the scene's sun by searching the engine's objects, gives its direction and exposes its
 * settings to field visitors.
 */
#include "platform/render/light.h"

#include "platform/core/engine.h"

namespace voltrix {

glm::vec3 Light::Direction() const { return glm::normalize(transform().Forward()); }

Light* Light::Main() {
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    // A slot may hold no object, and one being destroyed is passed over, so a later light can take
    // its place.
    if (!o || !o->ActiveInHierarchy() || o->IsBeingDestroyed()) continue;
    if (Light* light = o->GetComponent<Light>(); light && light->IsActiveAndEnabled()) return light;
  }
  return nullptr;
}

void Light::VisitFields(FieldVisitor& v) {
  Field(v, "color", color);
  Field(v, "intensity", intensity);
  Field(v, "ambientSky", ambientSky);
  Field(v, "ambientGround", ambientGround);
  Field(v, "shadows", shadows);
  Field(v, "shadowStrength", shadowStrength);
  Field(v, "shadowDistance", shadowDistance);
}

}  // namespace voltrix
