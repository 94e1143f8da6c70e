/*
 * Steps through a program by counting fixed steps, so the length of a command depends on whole
 * steps and not on the clock; the game time it notes is not used for switching.
 */
#include "programs/command_schedule.h"

#include "platform/core/time.h"
#include "platform/util/rounding.h"
#include "programs/drive_command.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

void CommandSchedule::ResetSchedule() {
  currentCommand = 0;
  currentStepTime = 0.0f;
  lastStepTime = 0.0f;
  currentStepCount = 0;
}

ScheduleStep CommandSchedule::StepSchedule(const CarProgramList& program, float fixedTimestep,
                                           VehicleController2* car, bool stopped) {
  currentStepCount += 1;
  if (!stopped && currentCommand < static_cast<int>(program.size()) && car) {
    if (currentStepCount < wantedSteps) return ScheduleStep::Holding;
    const CarProgram command = program[static_cast<std::size_t>(currentCommand)];
    DriveCommand(*car, command);
    lastStepTime = Time::GameTime();
    currentStepCount = 0;
    currentStepTime = command.time;
    // A command of 0.5 s at 0.02 s a step gives 25, and the next one starts on the 25th step after
    // this. A length of 0 still holds for one step.
    wantedSteps = RoundToInt(command.time / fixedTimestep);
    currentCommand += 1;
    return ScheduleStep::CommandStarted;
  }
  // After the last command this waits until its steps are counted, while `stopped` clears the
  // controls at once.
  if ((currentStepCount >= wantedSteps || stopped) && car) {
    car->throttle = 0.0f;
    car->steering = 0.0f;
    car->brake = 0.0f;
    return ScheduleStep::NoCommand;
  }
  return ScheduleStep::Holding;
}

}  // namespace voltrix
