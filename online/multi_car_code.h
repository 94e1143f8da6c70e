#pragma once
// The opponent's runner in a race: it holds the opponent's recorded program, waits for as long as
// the opponent spent writing it, then spawns the opponent's car in the race scene and steps that
// scene's physics by hand at the fixed step, with the commands counted by the game's one command
// schedule, until the opponent's recorded run time is used up. The car then stands frozen with its
// scene. Wheels and moving parts of the race scene find it by the tag "MultiplayerCar".
#include <string>
#include <vector>

#include "effects/set_all_materials.h"
#include "levels/track_builder.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "programs/car_program.h"
#include "programs/command_schedule.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_script_runner.h"

namespace voltrix {

/// Replays the opponent's program in the race scene.
class MultiCarCode final : public Component,
                           public VehicleScriptRunner,
                           public LevelScriptRunner,
                           public CommandSchedule {
 public:
  VOLTRIX_COMPONENT(MultiCarCode)

  /// The tag of the runner's object.
  static constexpr const char* kTag = "MultiplayerCar";
  /// Seconds of simulation between the spawn and the first command.
  static constexpr float kStartDelay = 0.2f;

  /// The race scene's track builder.
  Handle<TrackBuilder> trackBuilder;
  /// The opponent car's object, activated at spawn.
  Handle<GameObject> vehicle;
  /// The opponent car's controller.
  Handle<VehicleController2> controller;
  /// The opponent's program; `LoadProgram` appends to it.
  CarProgramList carCode;
  /// Repaints the opponent car, with `mpMat`, so it reads as the opponent's.
  Handle<SetAllMaterials> matChanger;
  MaterialPtr mpMat;
  /// The replay is running; the car has been spawned in this replay.
  bool playProgram = false;
  bool spawned = false;
  /// The platform's fixed step, read once at start, seconds.
  float fixedTimestep = 0.0f;
  /// Simulated time of the replay, seconds.
  float timer = 0.0f;
  /// Delay before the replay starts (the opponent's writing time), seconds of game time.
  float waitTime = 0.0f;
  /// The opponent's recorded run time: the replay stops when `timer` reaches it, seconds.
  float runTime = 0.0f;
  /// Moving parts of the race scene and the car's own scripts, called as "PhysicsUpdate" after
  /// each simulation step (the car's first).
  std::vector<Handle<Component>> physicsScripts;
  std::vector<Handle<Component>> extraVehicleScripts;
  /// The opponent car's catalogue index.
  int selectedVehicle = 0;
  /// The race scene's physics.
  PhysicsWorldRef thisScene;

  void Awake() override;
  void Start() override;
  /// The replay step, every fixed step while `playProgram`.
  void FixedUpdate() override;

  /// Appends the commands of a program text to `carCode`; a text that stops reading part way
  /// keeps the commands before the bad piece.
  void LoadProgram(const std::string& programToLoad);
  /// Starts the replay after `waitTime`.
  void StartProgram();
  /// Spawns the opponent's car and paints it.
  void SpawnVehicle();
  void AddPhysics(Component* script) override;
  void AddVehicleScript(Component* script) override;

  void VisitFields(FieldVisitor& v) override;

 private:
  Routine ActuallyStartProgram();
  void RunScripts();
};

}  // namespace voltrix
