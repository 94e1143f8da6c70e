#pragma once
// A screen reached from the main menu whose contents come later: a panel with its title, a line
// saying plainly that it is not available yet, and the way back. A screen that fills a host
// derives from `Screen` (or from this class, building on its panel) under the same name.
#include <string>

#include "presentation/screens/screen.h"

namespace voltrix::screens {

class HostScreen : public Screen {
 public:
  HostScreen(std::string name, std::string title, std::string notice)
      : Screen(std::move(name), "main-menu"), title(std::move(title)), notice(std::move(notice)) {}
  void Build(MainSceneBuild& build) override;
  int Layer() const override { return 5; }

 protected:
  /// The host's panel, for what a filled screen puts in it.
  Handle<GameObject> panel;

 private:
  std::string title;
  std::string notice;
};

}  // namespace voltrix::screens
