#pragma once
// The main menu's way to the daily challenge: for now a host saying plainly that it is not available yet.
#include "presentation/screens/host_screen.h"

namespace voltrix::screens {

class DailyScreen final : public HostScreen {
 public:
  DailyScreen() : HostScreen("daily", "DAILY CHALLENGE", "The daily challenge is not available yet.") {}
};

}  // namespace voltrix::screens
