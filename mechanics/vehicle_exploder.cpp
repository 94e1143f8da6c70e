// A car blown up by the floor: a loose burnt wreck, loose parts, and no more driving.
#include "mechanics/vehicle_exploder.h"

#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

void VehicleExploder::OnCollisionEnter(const Collision& collision) {
  if (collision.collider && collision.gameObject().CompareTag("Ground")) Boom();
}

void VehicleExploder::Boom() {
  // 1.
  if (boomed) return;
  boomed = true;
  VehicleController2* car = controller.Get();
  // 2. The car stops where it is and is no longer driven.
  glm::vec3 velocity(0.0f);
  float carMass = 1.0f;
  if (car) {
    if (RigidBody* rigid = car->thisRigid.Get()) {
      velocity = rigid->Velocity();
      carMass = rigid->mass;
      rigid->isKinematic = true;
    }
    car->SetEnabled(false);
  }
  // 3. The loose parts: grandchildren with bodies of their own (under active children), then
  // children with bodies.
  std::vector<Handle<Transform>> loose;
  Transform& self = transform();
  for (std::size_t i = 0; i < self.ChildCount(); ++i) {
    Transform* c = self.GetChild(i);
    for (std::size_t j = 0; j < c->ChildCount(); ++j) {
      Transform* g = c->GetChild(j);
      if (g->gameObject().CompareTag("Body")) body = &g->gameObject();
      if (c->gameObject().ActiveInHierarchy() && g->gameObject().GetComponent<RigidBody>())
        loose.emplace_back(g);
    }
    if (c->gameObject().GetComponent<RigidBody>()) loose.emplace_back(c);
  }
  GameObject* effect = explosion.Get();
  // 4.
  if (effect) {
    for (const Handle<Transform>& part : loose)
      if (Transform* t = part.Get(); t && t != &effect->transform()) t->SetParent(&effect->transform(), true);
    effect->SetActive(true);
  }
  // 5. The wreck keeps the car's collision shape.
  GameObject* wreck = body.Get();
  if (wreck && effect) {
    wreck->transform().SetParent(&effect->transform(), true);
    if (Transform* smoke = ash.Get()) smoke->SetParent(&wreck->transform(), true);
    if (car)
      if (GameObject* col = car->currentCol.Get()) col->transform().SetParent(&wreck->transform(), true);
  }
  if (wreck) {
    // 6.
    if (MeshRenderer* renderer = wreck->GetComponent<MeshRenderer>())
      renderer->SetSharedMaterials({black, black});
    // 7. It weighs what the car did, so it meets other bodies as the car would have.
    RigidBody* loosened = wreck->AddComponent<RigidBody>();
    loosened->mass = carMass;
    loosened->SetCenterOfMass({0.0f, -1.0f, 0.0f});
    loosened->SetVelocity(kWreckSpeedFactor * velocity);
  }
  // 8. The effect and the wreck stay in the simulation scene and keep being simulated.
  if (effect) effect->transform().SetParent(nullptr, true);
  // 9. The controller goes with the car: the runner stops driving it, the run tracker sees it
  // gone.
  if (car)
    if (GameObject* model = car->currentVehicle.Get()) model->SetActive(false);
  Destroy(&gameObject());
}

void VehicleExploder::VisitFields(FieldVisitor& v) {
  Field(v, "controller", controller);
  Field(v, "explosion", explosion);
  Field(v, "ash", ash);
  Field(v, "body", body);
  Field(v, "boomed", boomed);
}

}  // namespace voltrix
