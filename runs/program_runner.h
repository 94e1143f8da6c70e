#pragma once
// The runner half of the run core: everything a run of the player's program does to the world,
// and nothing it shows. It has the road built and the car spawned in a fresh simulation scene,
// then once per fixed step runs the command schedule on the car, steps that scene's physics by
// hand and lets the car's and the road's scripts do their per-step work; it ends a run by
// removing the scene and building the road again where the runner stands.
//
// It holds no widget, sound or store: the level screen's runner (CarCode) is this runner with
// its views, editor and saved solutions, and hears what happens through the hooks below. On its
// own it drives runs for the tools, the tests and the server's checks.
//
// Composition: make it on an inactive object (or disabled), set its references, then activate
// it; its first enabling runs the set-up, which needs them.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "programs/car_program.h"
#include "programs/command_schedule.h"
#include "simulation/vehicle_script_runner.h"

namespace voltrix {

class RunJudge;
class SceneCreator;
class TrackBuilder;
class VehicleController2;

/// The car after one simulation step of a run.
struct StepRecord {
  /// The run time after the step, seconds of simulated time.
  float time = 0.0f;
  /// Index of the command current in the step, -1 for none.
  int command = -1;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};

  friend bool operator==(const StepRecord&, const StepRecord&) = default;
};

/// Runs the player's program on a car. Its object carries the tag "CarCode", by which wheels
/// find it.
class ProgramRunner : public Component,
                      public VehicleScriptRunner,
                      public LevelScriptRunner,
                      public CommandSchedule {
 public:
  VOLTRIX_COMPONENT(ProgramRunner)
  ProgramRunner();
  ProgramRunner(const ProgramRunner&) = default;

  // --- What it works with, set when the run is composed. ------------------------------------
  /// Creates and removes the simulation scene.
  Handle<SceneCreator> sceneCreator;
  /// The judge of the run: told when the run begins, and whose failure a stop cancels.
  Handle<RunJudge> gameTracker;
  /// The template car; its pose is the spawn pose, its controller the vehicle catalogue.
  Handle<GameObject> vehicle;
  /// The template's controller: source of the vehicle catalogue and the chosen vehicle.
  Handle<VehicleController2> controllerBase;
  /// The track builder; its selection names the road of the run.
  Handle<TrackBuilder> trackBuilder;

  // --- The run. -------------------------------------------------------------------------------
  /// The car of the current run (null before the first spawn).
  Handle<GameObject> currentVehicle;
  /// Controller of `currentVehicle`.
  Handle<VehicleController2> controller;
  /// The player's program.
  CarProgramList carCode;
  /// A run is executing.
  bool playProgram = false;
  /// The run's car exists in the simulation scene.
  bool spawned = false;
  /// The platform's fixed step, seconds, read at the first enabling.
  float fixedTimestep = 0.0f;
  /// Simulated time of the run, seconds: the sum of the steps taken with the car present.
  float timer = 0.0f;
  /// Level scripts and the car's scripts, called as "PhysicsUpdate" after each physics step
  /// (the car's first).
  std::vector<Handle<Component>> physicsScripts;
  std::vector<Handle<Component>> extraVehicleScripts;
  /// The next enabling must run the set-up.
  bool disabled = true;
  /// A challenge or a race: an empty program may start.
  bool challengeMode = false;
  /// The current simulation scene and its physics.
  Handle<Scene> simScene;
  PhysicsWorldRef physicsScene;
  /// The start-up sequence is under way.
  bool startingGame = false;
  /// Keep a record of the car after every simulation step of a run in `trace`.
  bool recordTrace = false;
  /// The car after each step of the current run (while `recordTrace`), emptied at each start.
  std::vector<StepRecord> trace;

  // --- Lifecycle. ----------------------------------------------------------------------------
  void OnEnable() override;
  void OnDisable() override;
  /// The fixed-step routine: the schedule, the physics step, the car's update, the scripts.
  void FixedUpdate() override;

  // --- Operations. ---------------------------------------------------------------------------
  /// Begins the start-up sequence of a run (nothing while one is starting or running, nor for
  /// an empty program outside a challenge).
  void StartProgram();
  /// Ends a run or a start-up and builds the road again in the runner's own scene.
  void StopProgram();
  /// Creates the run's car in the simulation scene.
  void SpawnVehicle();
  void AddPhysics(Component* script) override;
  void AddVehicleScript(Component* script) override;
  /// Empties both script lists.
  void ClearPhysics();
  /// The start-up sequence (started by StartProgram).
  Routine StartUp();

  void VisitFields(FieldVisitor& v) override;

 private:
  void Record(ScheduleStep step);

 protected:
  // --- What the views hear. Each runs inside the operation named, at the point given. --------
  /// The first enabling, after the fixed step is read and before the road is built for editing.
  virtual void OnSetUp() {}
  /// StartProgram with an empty program outside a challenge: nothing starts.
  virtual void OnEmptyProgram() {}
  /// A start-up begins (before the scene is made).
  virtual void OnRunStarting() {}
  /// The run's car stands in the simulation scene, held still until its first command.
  virtual void OnVehicleSpawned(GameObject& /*car*/) {}
  /// Command `index` became current in this step.
  virtual void OnCommandStarted(int /*index*/) {}
  /// No command is current in this step (the program has run out).
  virtual void OnNoCommand() {}
  /// A stop: the run is over and the road stands again; the runner's routines are still on.
  virtual void OnRunStopping() {}
  /// A stop, after every routine of the runner has been stopped.
  virtual void OnRunStopped() {}
};

}  // namespace voltrix
