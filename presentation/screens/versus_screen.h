#pragma once
// Multiplayer: the race name and the tally, and the way into a race. Play puts the level
// selection into race mode (its awards and play button give way to the race button); the race
// button finds an opponent for the road and car class ("Finding Player"), shows the versus
// screen with both names and its "Ready", 3, 2, 1, loads the opponent's scene and opens the
// level screen against the race clock, with the opponent's car replayed beside the player's,
// its name over it and the live gap under the clock. The race's end fills the result screen's
// race panel. The main menu coming back ends race mode.
#include <memory>

#include "platform/core/game_object.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class Multiplayer;
struct GameContent;
}  // namespace voltrix

namespace voltrix::screens {

class VersusScreen final : public Screen {
 public:
  VersusScreen() : Screen("versus", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// The tally may have changed since the screen was last shown.
  void Show() override;
  int Layer() const override { return 5; }

 private:
  Handle<Multiplayer> multiplayer;
};

}  // namespace voltrix::screens
