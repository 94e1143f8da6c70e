#pragma once
// The main menu's way to the vehicle choice: for now a host saying plainly that it is not available yet.
#include "presentation/screens/host_screen.h"

namespace voltrix::screens {

class VehiclesScreen final : public HostScreen {
 public:
  VehiclesScreen() : HostScreen("vehicles", "VEHICLES", "Choosing and painting a vehicle is not available yet.") {}
};

}  // namespace voltrix::screens
