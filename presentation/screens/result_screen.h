#pragma once
// The result screen: it rises from below the screen when the road is completed and reveals the
// awards the run earned one by one; a newly unlocked car drops in above it.
#include "presentation/screens/screen.h"

namespace voltrix {
class CarCode;
class RunControls;
namespace screens {

class ResultScreen final : public Screen {
 public:
  ResultScreen() : Screen("result", "level") {}
  void Build(MainSceneBuild& build) override;
  /// The run tracker opens it when a road is completed; its own controls close it.
  void Show() override {}
  void Hide() override {}
  /// Back to editing the road, as Retry does.
  void Back(Screens& screens) override;
  int Layer() const override { return 2; }
  /// While the finished run waits on it; sliding away after Retry it is already left.
  bool IsShown() const override;

 private:
  Handle<RunControls> controls;
  Handle<CarCode> runner;
};

}  // namespace screens
}  // namespace voltrix
