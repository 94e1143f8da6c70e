#pragma once
// The daily challenge: the day's road with the count-down to the next one, today's stored result
// with its awards, and the way in ("Ready" 3 2 1, then the level screen against the challenge's
// clock). The challenge's end shows its own awards and buttons on the result screen: a retry
// behind a rewarded advert, and the way back here.
//
// Two panels share the screen. While online play is on, the daily service names the road (the
// online panel, with its messages: the request, an error, the update notice); while it is off
// (`--offline`, or the game's own server could not start) the road is drawn on the device from
// the date. Which one shows is decided each time the screen opens; while the game's own server
// is still starting the online panel waits for it, then asks. An error of the service offers to
// ask again or to play the device's own challenge, which then stays until the player leaves.
#include "platform/core/game_object.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class ChallengeMode;
class DailyChallenge;
class DailyChallengeOnline;
}  // namespace voltrix

namespace voltrix::screens {

class OnlineDailyStart;

class DailyScreen final : public Screen {
 public:
  DailyScreen() : Screen("daily", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  void Connect(MainSceneBuild& build) override;
  /// Shows the online panel while online play is on and not set aside for this visit, the
  /// device's own otherwise.
  void Show() override;
  /// Esc: back to the menu, the player's own road restored (not while the count-down runs).
  void Back(Screens& screens) override;
  int Layer() const override { return 5; }

 private:
  void BuildOffline(MainSceneBuild& b, Transform* holder);
  void BuildOnline(MainSceneBuild& b, Transform* holder);
  Handle<DailyChallenge> daily;
  Handle<DailyChallengeOnline> online;
  Handle<OnlineDailyStart> starter;
  Handle<ChallengeMode> challenge;
};

}  // namespace voltrix::screens
