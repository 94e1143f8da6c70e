#pragma once
// Gives a runner its content: the command-type table, the time bounds, the lamp materials.
#include "content/program_content.h"
#include "simulation/vehicle_models.h"

namespace voltrix {

class CarCode;

/// Sets the runner's table, time bounds, blink and swap times, no-command display and lamp
/// materials from the content. The fixed step is the platform's (Time::SetFixedDeltaTime).
void ApplyProgramContent(CarCode& runner, const ProgramContent& content);

/// The runner's three lamp materials, for the models of the cars it drives.
VehicleLamps RunnerLamps(const CarCode& runner);

}  // namespace voltrix
