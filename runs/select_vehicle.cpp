#include "runs/select_vehicle.h"

#include "effects/cam_follow.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {
// Collision parts of a display model must not collide with anything.
void DeactivateCollisionParts(Transform& part) {
  for (std::size_t i = 0; i < part.ChildCount(); ++i) DeactivateCollisionParts(*part.GetChild(i));
  if (part.gameObject().name == "Col") part.gameObject().SetActive(false);
}
}  // namespace

void SelectVehicle::SpawnPlaceHolder() {
  DestroyPlaceHolder();
  const VehicleController2* catalogue = controller.Get();
  if (!catalogue || currentVehicle < 0 ||
      currentVehicle >= static_cast<int>(catalogue->vehicles.size()))
    return;
  const GameObject* model = catalogue->vehicles[static_cast<std::size_t>(currentVehicle)].modelTemplate.Get();
  if (!model) return;
  GameObject* shown = Instantiate(*model, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  shown->SetActive(true);
  DeactivateCollisionParts(shown->transform());
  placeHolder = shown;
  if (CamFollow* cam = selectCam.Get()) cam->target = shown;
}

void SelectVehicle::DestroyPlaceHolder() {
  if (GameObject* shown = placeHolder.Get()) Destroy(shown);
  placeHolder = nullptr;
}

void SelectVehicle::VisitFields(FieldVisitor& v) {
  Field(v, "controller", controller);
  Field(v, "carCode", carCode);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "selectCam", selectCam);
  Field(v, "placeHolder", placeHolder);
}

}  // namespace voltrix
