#pragma once
// The main menu's way to the options: for now a host saying plainly that it is not available yet.
#include "presentation/screens/host_screen.h"

namespace voltrix::screens {

class OptionsScreen final : public HostScreen {
 public:
  OptionsScreen() : HostScreen("options", "OPTIONS", "The options are not available yet.") {}
};

}  // namespace voltrix::screens
