#pragma once
// The run: the clock, the goal count and hold count-down, the current command, stop, the speed
// slider, pause and single steps, fast-forward, and the failure banner, over the car driving
// its program.
#include "presentation/screens/screen.h"

namespace voltrix {
class CarCode;
namespace screens {

class RunScreen final : public Screen {
 public:
  RunScreen() : Screen("run", "level") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// A run is started by the level screen's play control and ends by itself.
  void Show() override {}
  void Hide() override {}
  /// Stops the run: back to editing.
  void Back(Screens& screens) override;
  int Layer() const override { return 1; }

 private:
  Handle<CarCode> runner;
};

}  // namespace screens
}  // namespace voltrix
