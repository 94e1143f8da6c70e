#pragma once
// What makes a command current on a car, shared by the player's runner and the scripted cars'.
#include "programs/car_program.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

/// Puts `command` in charge of `car`: a car held still since it spawned is released (and swept
/// continuously from then on), the three controls are cleared, and the command's amount goes into
/// the control of its type. A type that drives nothing leaves all three at 0.
void DriveCommand(VehicleController2& car, const CarProgram& command);

}  // namespace voltrix
