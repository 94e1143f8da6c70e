/*
 * Carries a run from start to stop. StartProgram launches the StartUp routine, which makes a
 * simulation scene, has the road built there, spawns the car and only then sets `playProgram`;
 * from then on FixedUpdate advances schedule, physics and scripts together, one fixed step per
 * call. StopProgram clears the run away at whatever stage it is. The flags `startingGame`,
 * `playProgram` and `spawned` keep these stages apart.
 */
#include "runs/program_runner.h"

#include "levels/track_builder.h"
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/util/log.h"
#include "runs/run_judge.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

ProgramRunner::ProgramRunner() {
  DefineOperation("StartProgram", &ProgramRunner::StartProgram);
  DefineOperation("StopProgram", &ProgramRunner::StopProgram);
}

void ProgramRunner::OnEnable() {
  // `disabled` begins true, so the set-up runs at the first enabling, and again only after
  // OnDisable has found the object inactive.
  if (!disabled) return;
  if (GameObject* templateCar = vehicle.Get())
    controllerBase = templateCar->GetComponent<VehicleController2>();
  disabled = false;
  fixedTimestep = Time::FixedDeltaTime();
  // From here on no physics world moves unless the game steps it.
  Physics::SetAutoSimulation(false);
  OnSetUp();
  // Serves as the initialiser too: it builds the road for editing and puts flags, timer and
  // schedule in their resting state.
  StopProgram();
}

void ProgramRunner::OnDisable() {
  // Only a hidden runner object sets up again; the judge's freeze disables just the component.
  if (!gameObject().ActiveInHierarchy()) disabled = true;
}

void ProgramRunner::AddPhysics(Component* script) { physicsScripts.push_back(script); }

void ProgramRunner::AddVehicleScript(Component* script) { extraVehicleScripts.push_back(script); }

void ProgramRunner::ClearPhysics() {
  physicsScripts = {};
  extraVehicleScripts = {};
}

void ProgramRunner::StartProgram() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(StartUp());
}

Routine ProgramRunner::StartUp() {
  if (startingGame || playProgram) co_return;
  if (carCode.empty() && !challengeMode) {
    OnEmptyProgram();
    co_return;
  }
  // Set before the first wait, so a second StartProgram during the waits below is turned away by
  // the test at the top.
  startingGame = true;
  OnRunStarting();
  ResetSchedule();
  spawned = false;
  timer = 0.0f;
  trace.clear();
  // The old run's scripts go before the new road and car are made, so scripts that register during
  // the start-up are kept.
  ClearPhysics();

  if (SceneCreator* creator = sceneCreator.Get()) {
    creator->RemoveOldScene();
    creator->CreatePhysicsScene();
    simScene = creator->scene;
    physicsScene = creator->physicsScene;
  }
  if (RunJudge* judge = gameTracker.Get()) judge->simScene = simScene;

  if (TrackBuilder* builder = trackBuilder.Get(); builder && builder->gameObject().ActiveInHierarchy()) {
    // The road is built by the builder's own routine, so this one looks at `building` once per
    // frame. The handle is tested on each pass, which ends the wait if the builder goes away.
    builder->StartRoutine(builder->BuildTheRoad(simScene, true));
    while (trackBuilder && trackBuilder->building) co_await EndOfFrame();
  }
  co_await WaitSeconds(0.5f);
  co_await NextFixedStep();

  SpawnVehicle();
  if (GameObject* car = currentVehicle.Get()) OnVehicleSpawned(*car);
  // Without a judge the time scale stays as the caller left it.
  if (RunJudge* judge = gameTracker.Get()) Time::SetTimeScale(judge->lastSetTime);
  lastStepTime = Time::GameTime();
  wantedSteps = 0;
  // `playProgram` is still false, so FixedUpdate leaves the new car alone until this wait is over.
  co_await NextFixedStep();

  if (VehicleController2* car = controller.Get(); car && car->spawned) car->WheelColliders();
  playProgram = true;
  if (RunJudge* judge = gameTracker.Get()) judge->StartGame();
  startingGame = false;
}

void ProgramRunner::FixedUpdate() {
  if (!playProgram) return;
  const ScheduleStep step = StepSchedule(carCode, fixedTimestep, Live(controller));
  // The schedule already counts past the command it has begun: when `currentCommand` is 1, the
  // command just started is index 0.
  if (step == ScheduleStep::CommandStarted) OnCommandStarted(currentCommand - 1);
  if (step == ScheduleStep::NoCommand) OnNoCommand();
  // Tested after the hooks: if one of them called StopProgram, `spawned` is false by now and
  // neither timer nor physics moves.
  if (!spawned) return;
  timer += fixedTimestep;
  if (PhysicsWorld* world = physicsScene.Get()) Physics::Simulate(*world, fixedTimestep);
  // Taken between the physics step and the control update, so the record holds the pose the
  // physics gave, before controller or scripts act on it.
  if (recordTrace) Record(step);
  if (VehicleController2* stepped = Live(controller)) stepped->ControlUpdate();
  // The scripts run after this step's routine has returned, before the next step, in order.
  for (const std::vector<Handle<Component>>* list : {&extraVehicleScripts, &physicsScripts}) {
    for (const Handle<Component>& script : *list) {
      Component* c = Live(script);
      if (c && c->HasOperation("PhysicsUpdate")) c->Invoke("PhysicsUpdate", 0.0f);
    }
  }
}

void ProgramRunner::Record(ScheduleStep step) {
  StepRecord record;
  record.time = timer;
  // A held step copies the index of the record before it. If command 0 starts in one step and
  // holds in the next, both records say 0; a step without a command keeps the default -1.
  if (step == ScheduleStep::CommandStarted) record.command = currentCommand - 1;
  else if (step == ScheduleStep::Holding && !trace.empty()) record.command = trace.back().command;
  if (const VehicleController2* car = Live(controller)) {
    if (const RigidBody* body = car->thisRigid.Get()) {
      record.position = body->Position();
      record.rotation = body->Rotation();
      record.velocity = body->Velocity();
    }
  }
  trace.push_back(record);
}

void ProgramRunner::SpawnVehicle() {
  if (GameObject* old = currentVehicle.Get()) {
    Destroy(old);
    Log::Info("Destroying current vehicle");
  }
  GameObject* templateCar = vehicle.Get();
  if (!templateCar) return;
  GameObject* car = Instantiate(*templateCar, templateCar->transform().Position(),
                                templateCar->transform().Rotation(),
                                templateCar->transform().Parent());
  currentVehicle = car;
  // Looked up on the copy, so the run drives its own controller while `controllerBase` still
  // points to the template's.
  controller = car->GetComponent<VehicleController2>();
  if (VehicleController2* c = controller.Get()) c->SpawnVehicle();
  // Only a root hierarchy changes scenes; the world pose stays.
  if (car->transform().Parent()) car->transform().SetParent(nullptr, true);
  if (Scene* scene = simScene.Get()) SceneManager::MoveToScene(*car, *scene);
  if (VehicleController2* c = controller.Get()) c->ChangePhysicsScene(physicsScene);
  spawned = true;
}

void ProgramRunner::StopProgram() {
  Time::SetTimeScale(1.0f);
  ClearPhysics();
  for (GameObject* debris : FindGameObjectsWithTag("Remains")) Destroy(debris);
  if (GameObject* car = currentVehicle.Get()) Destroy(car);
  if (SceneCreator* creator = sceneCreator.Get()) creator->RemoveOldScene();
  // The road goes into the runner's own scene here, whereas StartUp has it built in the simulation
  // scene.
  if (TrackBuilder* builder = trackBuilder.Get()) builder->BuildRoad(gameObject().GetScene(), true);
  timer = 0.0f;
  playProgram = false;
  spawned = false;
  startingGame = false;
  ResetSchedule();
  OnRunStopping();
  // Ends a StartUp that is still waiting; otherwise it would resume after the stop, spawn a car
  // and set `playProgram` again.
  StopAllRoutines();
  OnRunStopped();
  if (RunJudge* judge = gameTracker.Get()) judge->CancelFail();
}

// Covers the schedule's counters as well as the runner's own state; `carCode`, `physicsScene`,
// `recordTrace` and `trace` are not visited.
void ProgramRunner::VisitFields(FieldVisitor& v) {
  Field(v, "sceneCreator", sceneCreator);
  Field(v, "gameTracker", gameTracker);
  Field(v, "vehicle", vehicle);
  Field(v, "controllerBase", controllerBase);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "controller", controller);
  Field(v, "playProgram", playProgram);
  Field(v, "spawned", spawned);
  Field(v, "currentCommand", currentCommand);
  Field(v, "currentStepTime", currentStepTime);
  Field(v, "lastStepTime", lastStepTime);
  Field(v, "currentStepCount", currentStepCount);
  Field(v, "wantedSteps", wantedSteps);
  Field(v, "fixedTimestep", fixedTimestep);
  Field(v, "timer", timer);
  Field(v, "physicsScripts", physicsScripts);
  Field(v, "extraVehicleScripts", extraVehicleScripts);
  Field(v, "disabled", disabled);
  Field(v, "challengeMode", challengeMode);
  Field(v, "simScene", simScene);
  Field(v, "startingGame", startingGame);
}

}  // namespace voltrix
