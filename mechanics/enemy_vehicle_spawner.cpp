// The takedown target's spawner.
#include "mechanics/enemy_vehicle_spawner.h"

#include "effects/set_all_materials.h"
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "mechanics/standalone_car_code.h"
#include "mechanics/standalone_program.h"
#include "platform/core/time.h"
#include "simulation/vehicle_script_runner.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

// The order matters: the car is copied first, then its runner code is pointed at the copy and
// reset, and only then is SpawnVehicle called. Without a template nothing happens, not even the
// zone colouring.
void EnemyVehicleSpawner::Start() {
  GameObject* templateCar = enemyVehicle.Get();
  if (!templateCar) return;
  // 1.
  const Transform* reference = rotationRef.Get();
  const glm::quat rotation = reference ? reference->Rotation() : transform().Rotation();
  GameObject* car = Instantiate(*templateCar, transform().Position(), rotation, &transform());
  // 2.
  StandaloneProgram* program = nullptr;
  // program stays null when there is no builder, no finished road or no StandaloneProgram on it;
  // the car is still placed, and newMat then keeps its colour.
  if (const TrackBuilder* builder = trackBuilder.Get())
    if (Road* road = builder->lastLoadedRoad.Get())
      program = road->gameObject().GetComponent<StandaloneProgram>();
  // 3.
  StandaloneCarCode* code = enemyVehicleCode.Get();
  // Resets the progress fields so the program starts at command 0 whatever the code ran before. If
  // mainCarCode holds no LevelScriptRunner, the cast gives null and the code is not registered for
  // steps here.
  if (code) {
    code->carProgram = program;
    code->vehicle = car;
    code->controller = car->GetComponent<VehicleController2>();
    code->fixedTimestep = Time::FixedDeltaTime();
    code->spawned = false;
    code->currentCommand = 0;
    code->currentStepTime = 0.0f;
    code->lastStepTime = 0.0f;
    code->currentStepCount = 0;
    code->disable = false;
    // 4.
    if (auto* runner = dynamic_cast<LevelScriptRunner*>(mainCarCode.Get())) runner->AddPhysics(code);
  }
  // 5.
  car->transform().SetPosition(transform().Position());
  if (code) code->SpawnVehicle();
  // 6. The scripted car collides on the default layer, where the player's car meets it.
  for (Transform* part : car->GetComponentsInChildren<Transform>(true))
    if (part->gameObject().name == "Col") part->gameObject().SetLayer(0);
  // 7. and 8.
  if (const SetAllMaterials* setter = setMats.Get()) setter->ReplaceMats(*car, toReplace, newMat);
  if (newMat && program) newMat->SetColor(program->carColor);
  if (zoneMat) zoneMat->SetColor("_Color", zoneColor);
}

// The materials are not among the visited fields, so code working through a FieldVisitor does not
// see zoneMat, toReplace or newMat.
void EnemyVehicleSpawner::VisitFields(FieldVisitor& v) {
  Field(v, "mainCarCode", mainCarCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "enemyVehicleCode", enemyVehicleCode);
  Field(v, "enemyVehicle", enemyVehicle);
  Field(v, "rotationRef", rotationRef);
  Field(v, "zoneColor", zoneColor);
  Field(v, "setMats", setMats);
}

}  // namespace voltrix
