#pragma once
// The level selection: the road's name and place in its pack, its records, its goals with their
// awards, the ring of roads and the ways on, beside the road built in the world; the award
// total over it and the pack choice.
#include "presentation/screens/screen.h"

namespace voltrix::screens {

class LevelMenu;

class RoadsScreen final : public Screen {
 public:
  RoadsScreen() : Screen("roads", "packs") {}
  /// Builds the menus between roads (the `LevelMenu` that leads through them) and the level
  /// selection in them.
  void Build(MainSceneBuild& build) override;
  void Show() override;
  /// The menus hide what they leave by themselves.
  void Hide() override {}
  int Layer() const override { return 1; }

 private:
  Handle<LevelMenu> menu;
};

}  // namespace voltrix::screens
