// The scripted car's runner and its stopper.
#include "mechanics/standalone_car_code.h"

#include "mechanics/standalone_program.h"
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/util/log.h"
#include "platform/util/rounding.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

// Runs a car's command list one physics step at a time. After ResetProgram, the first
// PhysicsUpdate starts the delay, and later ones advance the schedule and then update the
// controller. A collision reported to the stopper raises a flag that the next schedule step
// receives. ResetProgram has to come first, because StartProgram divides by the timestep it
// stores.
StandaloneCarCode::StandaloneCarCode() {
  DefineOperation("PhysicsUpdate", &StandaloneCarCode::PhysicsUpdate);
}

void StandaloneCarCode::ResetProgram() {
  fixedTimestep = Time::FixedDeltaTime();
  spawned = false;
  disable = false;
  ResetSchedule();
}

void StandaloneCarCode::StartProgram() {
  spawned = true;
  ResetSchedule();
  lastStepTime = Time::GameTime();
  // Turns the delay into whole steps: at a 0.02 s timestep, each second is 50 steps. Set after
  // ResetSchedule, so the reset cannot overwrite it.
  wantedSteps = RoundToInt(kStartDelay / fixedTimestep);
  Log::Info("starting program");
}

void StandaloneCarCode::PhysicsUpdate() {
  VehicleController2* car = Live(controller);
  // StartProgram sets spawned, so even the first call goes on to ControlUpdate below.
  if (!spawned) {
    // The first call only starts the delay; it is counted from the next call.
    StartProgram();
  } else {
    // Without a program the schedule still steps, over this empty list.
    static const CarProgramList kNoProgram;
    const StandaloneProgram* program = carProgram.Get();
    static_cast<void>(StepSchedule(program ? program->carCode : kNoProgram, fixedTimestep, car, disable));
  }
  // Forces computed here act in the next physics step, as the player's car's do.
  if (spawned && car) car->ControlUpdate();
}

void StandaloneCarCode::SpawnVehicle() {
  if (GameObject* car = vehicle.Get()) car->SetActive(true);
  VehicleController2* car = Live(controller);
  if (!car) return;
  // The model is chosen before the spawn call; without a program the controller keeps its current
  // selection.
  if (const StandaloneProgram* program = carProgram.Get())
    car->selectedVehicle = program->vehicleSelection;
  car->SpawnVehicle();
}

void StandaloneCarCode::VisitFields(FieldVisitor& v) {
  Field(v, "vehicle", vehicle);
  Field(v, "controller", controller);
  Field(v, "carProgram", carProgram);
  Field(v, "spawned", spawned);
  Field(v, "currentCommand", currentCommand);
  Field(v, "currentStepTime", currentStepTime);
  Field(v, "lastStepTime", lastStepTime);
  Field(v, "currentStepCount", currentStepCount);
  Field(v, "wantedSteps", wantedSteps);
  Field(v, "fixedTimestep", fixedTimestep);
  Field(v, "disable", disable);
}

void StandaloneStopper::OnCollisionEnter(const Collision& collision) {
  if (!collision.collider || !collision.gameObject().CompareTag("Vehicle")) return;
  if (StandaloneCarCode* code = carCode.Get()) code->disable = true;
}

void StandaloneStopper::VisitFields(FieldVisitor& v) { Field(v, "carCode", carCode); }

}  // namespace voltrix
