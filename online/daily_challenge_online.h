#pragma once
// The daily challenge screen whose road the daily service names instead of the date: each time
// the screen is shown it asks the service for the day's challenge, shows that road with its play
// button (or the stored result once the day's challenge is finished), counts down and hands over
// to the challenge run. A message box says when the service cannot be reached (with the ways on:
// ask again, or play the device's own challenge), or names a road this copy of the game does not
// have. In the first second after local midnight the whole scene
// is loaded again, so the screen asks for the new day's challenge.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/net/http_client.h"

namespace voltrix {

class AudioSource;
class Button;
class CarCode;
class DailyTime;
class Text;
class TrackBuilder;

/// The online daily challenge screen.
class DailyChallengeOnline final : public Component {
 public:
  VOLTRIX_COMPONENT(DailyChallengeOnline)

  static constexpr const char* kGettingChallenge = "Getting Challenge...";
  static constexpr const char* kErrorPrefix = "Error Getting Info:\n";
  static constexpr const char* kUpdateNotice =
      "Please update your game to the latest version to compete in the daily challenge.";
  static constexpr const char* kCompleteText = "Daily Challenge Complete! \nCheck back tomorrow for a new challenge!";

  /// The program runner; its challenge flag is set while this screen is shown.
  Handle<CarCode> carCode;
  /// Address of the daily service.
  std::string getTrackURL;
  Handle<TrackBuilder> trackBuilder;
  /// A request is under way; a valid road has been received and the play button works.
  bool downloadingInfo = false;
  bool ready = false;
  Handle<GameObject> messageBox;
  Handle<GameObject> playButton;
  /// Shown with an error in place of the play button: ask the service again, or play the
  /// device's own challenge (what that does is wired by the screen).
  Handle<GameObject> retryButton;
  Handle<GameObject> offlineButton;
  /// The panel with the stored result.
  Handle<GameObject> scoreInfo;
  Handle<Text> messageText;
  /// The road's pack caption and name.
  Handle<Text> levelPackText;
  Handle<Text> levelText;
  /// The status line and the "Ready", 3, 2, 1 count-down.
  Handle<Text> readyText;
  /// The stored result ("ChallengeTime", "ChallengeCommands").
  Handle<Text> completeTime;
  Handle<Text> completeCommands;
  Handle<AudioSource> beeper;
  /// Its click starts the challenge run (what it does is wired by the screen).
  Handle<Button> realPlayButton;
  /// The received road: its pack's index in the track builder, and its index in the pack.
  int levelPack = 0;
  int level = 0;
  /// The count-down to local midnight.
  Handle<DailyTime> timeTracker;
  /// Seconds to wait for the service.
  float timeoutSeconds = 10.0f;

  /// Each activation: the challenge flag, and a request unless one is under way or a road is
  /// known; a known road whose challenge has been finished since shows its result.
  void OnEnable() override;
  /// Leaving the screen drops a request under way, so the next visit asks again.
  void OnDisable() override;
  /// The midnight reload.
  void Update() override;
  /// Asks the service for the day's road.
  Routine GetDailyRoad();
  /// The retry button: asks again unless a request is under way.
  void Retry();
  /// Selects and builds the received road.
  void SetInfo();
  /// The play button: nothing until a road is ready.
  void StartRun();
  /// "Ready", 3, 2, 1, then the challenge run.
  Routine StartingRun();
  /// The back button: the player's own road again, and no challenge.
  void GoBack();

  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowReply(const HttpReply& reply);
  /// "Error Getting Info:" with `reason`, and the ways on from it.
  void ShowError(const std::string& reason, bool canRetry);
  /// The service's road is not one this copy can drive: today's online challenge is out of
  /// reach, the device's own is not.
  void ShowUpdateNotice();
  /// The stored result in place of the play button.
  void ShowFinished();
  /// The received road's pack caption and name.
  void ShowRoadNames();
  std::shared_ptr<HttpRequest> request;
  /// The identifier of the received road's challenge.
  std::string challengeId;
  /// "Ready" 3 2 1 is under way.
  bool countingDown = false;
};

}  // namespace voltrix
