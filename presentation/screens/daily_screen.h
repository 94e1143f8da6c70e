#pragma once
// The daily challenge: the day's road with the count-down to the next one, today's stored result
// with its awards, and the way in ("Ready" 3 2 1, then the level screen against the challenge's
// clock). The challenge's end shows its own awards and buttons on the result screen: a retry
// behind a rewarded advert, and the way back here.
#include "platform/core/game_object.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class ChallengeMode;
class DailyChallenge;
}  // namespace voltrix

namespace voltrix::screens {

class DailyScreen final : public Screen {
 public:
  DailyScreen() : Screen("daily", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// Esc: back to the menu, the player's own road restored (not while the count-down runs).
  void Back(Screens& screens) override;
  int Layer() const override { return 5; }

 private:
  Handle<DailyChallenge> daily;
  Handle<ChallengeMode> challenge;
};

}  // namespace voltrix::screens
