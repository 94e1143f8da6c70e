#pragma once
// The main menu's way to multiplayer races: for now a host saying plainly that it is not available yet.
#include "presentation/screens/host_screen.h"

namespace voltrix::screens {

class VersusScreen final : public HostScreen {
 public:
  VersusScreen() : HostScreen("versus", "MULTIPLAYER", "Multiplayer races are not available yet.") {}
};

}  // namespace voltrix::screens
