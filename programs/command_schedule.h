#pragma once
// The command schedule: turns a program into the car's controls, one fixed step at a time. It is
// the one schedule of the game: the player's runner and the scripted cars' runner both count
// their commands with it, so a command of n steps lasts n steps whoever drives it.
#include "programs/car_program.h"

namespace voltrix {

class VehicleController2;

/// What one step of the schedule did to the car.
enum class ScheduleStep {
  /// Nothing changed: the current command (or the wait before the first) goes on.
  Holding,
  /// Command `currentCommand - 1` became current and is written into the car's controls.
  CommandStarted,
  /// No command is current: the three controls were set to 0 (at every step once the program
  /// has run out, or the runner was stopped).
  NoCommand,
};

/// The schedule's counters, kept by each runner under these names.
class CommandSchedule {
 public:
  /// Index of the next command to become current.
  int currentCommand = 0;
  /// `time` of the command that became current last, seconds (set, not read).
  float currentStepTime = 0.0f;
  /// Game time at which the last command became current, seconds (set, not read).
  float lastStepTime = 0.0f;
  /// Fixed steps counted since the current command became current.
  int currentStepCount = 0;
  /// Number of fixed steps the current command (or a runner's start delay) lasts.
  int wantedSteps = 0;

  /// Back to the first command with nothing counted; `wantedSteps` is left for the start to set.
  void ResetSchedule();
  /// One fixed step of `program` on `car` (null once the car is gone: then nothing is switched
  /// and nothing is written). Counts the step; when the current command has lasted its steps,
  /// makes the next one current (releasing a car held still since it spawned, clearing the
  /// three controls and writing the command's amount into the control of its type) and sets its
  /// length to `time` ÷ `fixedTimestep` steps, rounded half to even. Once the program has run
  /// out, or when `stopped`, the controls are held at 0.
  ScheduleStep StepSchedule(const CarProgramList& program, float fixedTimestep, VehicleController2* car,
                            bool stopped = false);
};

}  // namespace voltrix
