#pragma once
// The main menu, the first screen of every start: Play (on to the pack choice), the daily
// challenge behind its award lock with its reminder badge, multiplayer (covered while online play
// is off), vehicles (with a badge
// while a new car waits to be seen), options and quit, beside the road last played.
#include "presentation/screens/screen.h"

namespace voltrix {
class Button;
}

namespace voltrix::screens {

class LevelMenu;

class MainMenuScreen final : public Screen {
 public:
  /// The awards the daily challenge asks for before it opens.
  static constexpr int kDailyAwards = 3;

  MainMenuScreen() : Screen("main-menu", "") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// Leaves the road (a run stops, its car goes) and shows the menu.
  void Show() override;
  /// Shown as the scene starts, with nothing to leave yet.
  void ShowAtStart() {
    ShowOnlineState();
    SetRootShown(true);
  }
  /// Asks before the game ends.
  void Back(Screens& screens) override;
  int Layer() const override { return 3; }

 private:
  /// Covers the multiplayer entry with "Online play is off." while it is.
  void ShowOnlineState();

  Handle<LevelMenu> menu;
  Handle<Screens> screens;
  Handle<Button> multiplayer;
  Handle<GameObject> multiplayerOff;
};

}  // namespace voltrix::screens
