#pragma once
// The runner of a scripted car: the player's command schedule with no display, lamps or start-up
// of its own. The player's runner calls its "PhysicsUpdate" after every physics step of a run,
// so the scripted car's commands are counted in the same steps as the player's.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "programs/command_schedule.h"

namespace voltrix {

class StandaloneProgram;
class VehicleController2;

/// Drives one scripted car through its StandaloneProgram, one command after another. The
/// schedule's counters (`currentCommand` to `wantedSteps`) are its own fields.
class StandaloneCarCode final : public Component, public CommandSchedule {
 public:
  VOLTRIX_COMPONENT(StandaloneCarCode)
  StandaloneCarCode();
  StandaloneCarCode(const StandaloneCarCode&) = default;

  /// Seconds of simulated time between the first per-step call and the first command.
  static constexpr float kStartDelay = 0.2f;

  /// The scripted car.
  Handle<GameObject> vehicle;
  /// Its controller.
  Handle<VehicleController2> controller;
  /// The program it runs; none leaves the car without commands.
  Handle<StandaloneProgram> carProgram;
  /// The program has started (the start delay is being counted or commands run).
  bool spawned = false;
  /// The platform's fixed step, seconds.
  float fixedTimestep = 0.0f;
  /// The car has been stopped: it takes no more commands and its controls stay 0.
  bool disable = false;

  /// Back to "waiting to start": reads the fixed step, clears the schedule and the stop.
  void ResetProgram();
  /// Starts the program: the first command comes after the start delay, rounded to whole steps
  /// (halves to even). Logs "starting program".
  void StartProgram();
  /// The per-step operation, called by name after each physics step of a run.
  void PhysicsUpdate();
  /// Makes `vehicle` active and has its controller build the program's vehicle.
  void SpawnVehicle();

  void VisitFields(FieldVisitor& v) override;
};

/// Stops a scripted car for good once something tagged "Vehicle" runs into this collider.
class StandaloneStopper final : public Component {
 public:
  VOLTRIX_COMPONENT(StandaloneStopper)

  /// The runner it stops.
  Handle<StandaloneCarCode> carCode;

  void OnCollisionEnter(const Collision& collision) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
