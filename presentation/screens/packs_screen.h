#pragma once
// The pack choice: a card per level pack, each under its padlock until the player's awards reach
// the pack's requirement, with the player's award total.
#include "presentation/screens/screen.h"

namespace voltrix::screens {

class LevelMenu;

class PacksScreen final : public Screen {
 public:
  PacksScreen() : Screen("packs", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Show() override;
  /// The menus hide what they leave by themselves.
  void Hide() override {}
  int Layer() const override { return 1; }

 private:
  Handle<LevelMenu> menu;
};

}  // namespace voltrix::screens
