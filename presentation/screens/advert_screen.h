#pragma once
// The game's own adverts, drawn over everything while one is up: the feature it shows (a road of
// a pack still locked, the daily challenge, racing another player), how long it has left, and
// its close control: "Skip" once a skippable advert may be skipped, "Close" on a rewarded one,
// where closing early gives up the reward. Also composes the device services' other parts: the
// reminder, sharing and the developer's screenshots.
#include "platform/core/game_object.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class HouseAdverts;
}  // namespace voltrix

namespace voltrix::screens {

/// Composes the adverts, the reminder, sharing and screenshots into the main scene (before
/// the screens, which take their references).
void ComposeDeviceParts(MainSceneBuild& build);

class AdvertScreen final : public Screen {
 public:
  AdvertScreen() : Screen("advert", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// Esc closes the advert as its control does.
  void Back(Screens& screens) override;
  /// Shown by the advert itself, over every other screen.
  int Layer() const override { return 50; }

 private:
  Handle<HouseAdverts> house;
};

}  // namespace voltrix::screens
