#pragma once
// The options: the graphics preset and the audio mode, each stepped by a button that names the
// current choice; the game's reload; the way back. It also makes the music
// player (one for the whole game) and the interface clicks.
#include "presentation/screens/screen.h"

namespace voltrix {
class OptionsMenu;
}  // namespace voltrix

namespace voltrix::screens {

class OptionsScreen final : public Screen {
 public:
  OptionsScreen() : Screen("options", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  int Layer() const override { return 5; }

 private:
  Handle<OptionsMenu> options;
};

}  // namespace voltrix::screens
