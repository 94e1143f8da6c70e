/*
 * Replays a recorded program in a scene whose physics is stepped by hand. StartProgram waits out
 * `waitTime` and raises `playProgram`; from then on FixedUpdate spawns the car in its first step,
 * feeds the commands in later ones, and lowers the flag itself at the end. Program, times, vehicle
 * index and `thisScene` should be in place before the wait runs out, because the spawn and the
 * steps read them directly.
 */
#include "online/multi_car_code.h"

#include "platform/core/fields.h"
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/util/log.h"
#include "platform/util/rounding.h"
#include "programs/program_text.h"

namespace voltrix {

void MultiCarCode::Awake() { gameObject().tag = kTag; }

// The spawn step divides by this value, so it has to be read before the replay begins.
void MultiCarCode::Start() { fixedTimestep = Time::FixedDeltaTime(); }

void MultiCarCode::LoadProgram(const std::string& programToLoad) {
  ProgramRead read = ReadProgram(programToLoad);
  if (read.error) Log::Warning("Opponent's program stops reading at " + read.error->Describe());
  carCode.insert(carCode.end(), read.commands.begin(), read.commands.end());
}

void MultiCarCode::StartProgram() { StartRoutine(ActuallyStartProgram()); }

Routine MultiCarCode::ActuallyStartProgram() {
  // The opponent's writing time passes in game time, frame by frame, as the player's clock does.
  float waitedTime = waitTime;
  // The wait ends with the frame that uses it up: 0.05 seconds at 0.02 per frame takes three
  // frames. With nothing to wait for, the replay is armed without giving up a frame.
  while (waitedTime > 0.0f) {
    co_await NextFrame();
    waitedTime -= Time::DeltaTime();
  }
  // Emptied before the spawn, so scripts added for an earlier car are not called beside the new
  // ones.
  extraVehicleScripts.clear();
  playProgram = true;
  spawned = false;
  ResetSchedule();
  timer = 0.0f;
}

// The end is tested before the timer moves. With a run time of 0.05 and a step of 0.02, the timer
// reads 0.06 on entering the fourth step; that step is still simulated in full and leaves it at
// 0.08.
void MultiCarCode::FixedUpdate() {
  if (!playProgram) return;
  // 1. The recorded run time is used up: this step is the last.
  if (timer >= runTime) playProgram = false;
  if (!spawned) {
    // 2-3. The spawn step counts as the first of the start delay.
    currentStepCount += 1;
    SpawnVehicle();
    spawned = true;
    // At a fixed step of 0.02 this is 10 steps; rounding absorbs the small error of the float
    // division.
    wantedSteps = RoundToInt(kStartDelay / fixedTimestep);
  } else {
    // 2, 4-5. The commands, counted as the player's runner counts them.
    StepSchedule(carCode, fixedTimestep, Live(controller));
  }
  // 6. The step itself.
  timer += fixedTimestep;
  // The world moves first, so the car's control and the scripts work from the positions of this
  // step.
  if (PhysicsWorld* world = thisScene.Get()) Physics::Simulate(*world, fixedTimestep);
  if (VehicleController2* car = Live(controller)) car->ControlUpdate();
  RunScripts();
}

void MultiCarCode::RunScripts() {
  for (const std::vector<Handle<Component>>* list : {&extraVehicleScripts, &physicsScripts}) {
    for (const Handle<Component>& script : *list) {
      Component* c = Live(script);
      // Scripts are called by operation name, so one without "PhysicsUpdate" is passed over.
      if (c && c->HasOperation("PhysicsUpdate")) c->Invoke("PhysicsUpdate", 0.0f);
    }
  }
}

void MultiCarCode::SpawnVehicle() {
  if (GameObject* car = vehicle.Get()) car->SetActive(true);
  VehicleController2* car = controller.Get();
  if (!car) {
    Log::Warning("Opponent's runner has no car to spawn");
    return;
  }
  // The index has to be set before the spawn, which takes no vehicle argument. The move to the
  // race scene's physics follows, since that is the world stepped here, and painting comes last.
  car->selectedVehicle = selectedVehicle;
  car->SpawnVehicle();
  if (thisScene.Get()) car->ChangePhysicsScene(thisScene);
  if (const SetAllMaterials* painter = matChanger.Get(); painter && mpMat) {
    painter->SetAllMats(car->gameObject(), mpMat);
  }
}

// Duplicates are not filtered: a script added twice is called twice in a step.
void MultiCarCode::AddPhysics(Component* script) { physicsScripts.push_back(script); }

void MultiCarCode::AddVehicleScript(Component* script) { extraVehicleScripts.push_back(script); }

void MultiCarCode::VisitFields(FieldVisitor& v) {
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "vehicle", vehicle);
  Field(v, "controller", controller);
  Field(v, "matChanger", matChanger);
  Field(v, "playProgram", playProgram);
  Field(v, "spawned", spawned);
  Field(v, "currentCommand", currentCommand);
  Field(v, "currentStepCount", currentStepCount);
  Field(v, "wantedSteps", wantedSteps);
  Field(v, "fixedTimestep", fixedTimestep);
  Field(v, "timer", timer);
  Field(v, "waitTime", waitTime);
  Field(v, "runTime", runTime);
  Field(v, "physicsScripts", physicsScripts);
  Field(v, "extraVehicleScripts", extraVehicleScripts);
  Field(v, "selectedVehicle", selectedVehicle);
}

}  // namespace voltrix
