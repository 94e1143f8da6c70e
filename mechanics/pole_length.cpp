// Poles that stretch to a named target or to the first surface ahead.
#include "mechanics/pole_length.h"

#include "platform/core/game_object.h"

namespace voltrix {

// Sets a pole's length from a distance measured once, shortly after the start. Start stores the
// physics world and schedules AdjustLength by the name registered here, so the two strings must
// match.
PoleLength::PoleLength() { DefineOperation("AdjustLength", &PoleLength::AdjustLength); }

void PoleLength::Start() {
  thisScene = PhysicsWorldRef(PhysicsWorld::Of(gameObject()));
  Invoke("AdjustLength", kAdjustDelay);
}

void PoleLength::AdjustLength() {
  Transform& pole = transform();
  float length = 0.0f;
  if (!lookAtTarget.empty()) {
    const GameObject* target = Find(lookAtTarget);
    // A named target that is not found ends the call; the ray is not tried instead.
    if (!target) return;
    const glm::vec3 goal = target->transform().Position();
    pole.LookAt(goal);
    length = glm::distance(pole.Position(), goal);
  } else {
    PhysicsWorld* world = thisScene.Get();
    if (!world) return;
    const auto hit = world->Raycast(pole.Position(), pole.Forward(), kMaxReach, mask);
    if (!hit) return;
    length = hit->distance;
  }
  // A hit 12.5 units ahead gives the scale (1, 1, 12.5).
  pole.SetLocalScale({1.0f, 1.0f, length});
}

void PoleLength::VisitFields(FieldVisitor& v) {
  Field(v, "mask", mask);
  Field(v, "lookAtTarget", lookAtTarget);
}

}  // namespace voltrix
