#pragma once
// The level screen: the road's goals, the program editor (program list, command composer, saved
// solutions) and the play control, over the road built in the world.
#include "presentation/screens/screen.h"

namespace voltrix::screens {

class LevelMenu;

/// The one composition of a run in the game: the run camera beside the level's framing camera,
/// the program runner with its vehicle template and catalogue, the scene creator, the run
/// tracker and the vehicle selection's display, wired to one another and to the track builder.
void ComposeRun(MainSceneBuild& build);

/// The labels of the level screen and the result screen that follow the runner and the store
/// (road title, records, program length, the unlocked car's name); once every screen is built.
void AddLevelLabels(MainSceneBuild& build);

class LevelEditScreen final : public Screen {
 public:
  LevelEditScreen() : Screen("level", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// Leaves the menus for the road shown.
  void Show() override;
  /// The level screen's controls make way by themselves (the menus hide them).
  void Hide() override {}

 private:
  Handle<LevelMenu> menu;
};

}  // namespace voltrix::screens
