#pragma once
// The offline daily challenge's screen: the day's road, the same for every player on the same
// calendar day (drawn from the date by the game's seeded generator), today's stored result with
// its awards once finished, and the way in: "Ready", 3, 2, 1 with a beep each and a higher one
// as the challenge starts. Playing again the same day asks for a rewarded advert.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace voltrix {

class Ads;
class AudioSource;
class Button;
class CarCode;
class LevelSelect;
class Text;
class TrackBuilder;
class UiImage;

/// The day's pack and road (indices), drawn from `date` among `availablePacks` of a catalogue
/// whose packs hold `roadCounts[pack]` roads each.
struct DailyRoad {
  int pack = -1;
  int road = -1;
};
/// The seed of `date`: day, month and year written one after the other, read as a number
/// (17 December 2026: 17122026; 5 March 2026: 532026).
int DailySeed(const LocalDateTime& date);
/// The draw of the day's road: the pack first, then the road in it.
DailyRoad DrawDailyRoad(int seed, const std::vector<int>& availablePacks, const std::vector<int>& roadCounts);

/// The way into a daily challenge: "Ready", then 3, 2, 1 a second apart with a beep each, and a
/// second later a higher beep and the click of `realPlayButton`. Waits in game time.
Routine ReadyCountdown(Handle<Text> readyText, Handle<AudioSource> beeper, Handle<Button> realPlayButton);

class DailyChallenge final : public Component {
 public:
  VOLTRIX_COMPONENT(DailyChallenge)
  DailyChallenge() = default;
  DailyChallenge(const DailyChallenge&) = default;

  /// Packs (indices into the track builder's) the day's road is drawn from.
  std::vector<int> availablePacks = {0, 1, 2};
  Handle<CarCode> carCode;
  Handle<TrackBuilder> trackBuilder;
  Handle<GameObject> backButton;
  Handle<GameObject> playButton;
  Handle<GameObject> tryAgainButton;
  /// The day's pack caption and road name.
  Handle<Text> levelPackText;
  Handle<Text> levelText;
  /// The status line and the "Ready", 3, 2, 1 count-down.
  Handle<Text> readyText;
  /// Today's stored result.
  Handle<Text> completeTime;
  Handle<Text> completeCommands;
  Handle<AudioSource> beeper;
  /// Its click starts the challenge run (what it does is wired by the screen).
  Handle<Button> realPlayButton;
  Handle<UiImage> award1;
  Handle<UiImage> award2;
  Handle<UiImage> award3;
  Handle<UiImage> award4;
  Handle<Text> award1Text;
  Handle<Text> award2Text;
  Handle<LevelSelect> levelSelect;
  Handle<Ads> ads;

  /// The status line once today's challenge is finished.
  static constexpr const char* kCompleteText = "Daily Challenge Complete! \nCheck back tomorrow for a new challenge!";

  /// Each time the screen is shown: today's state.
  void OnEnable() override;
  /// Picks, shows and builds today's road; marks today's challenge as played.
  void SetInfo();
  /// The play button.
  void StartRun();
  /// "Ready", 3, 2, 1, then the challenge.
  Routine StartingRun();
  /// The try-again button: a rewarded advert first.
  void RestartRun();
  Routine WaitForAd();
  /// The back button: the player's own road again, and no challenge.
  void GoBack();
  /// The pitch of the last beep of the count-down.
  static constexpr float kGoPitch = 1.5f;

  void VisitFields(FieldVisitor& v) override;
};

/// The count-down to the next day: hours, minutes and seconds left until local midnight.
class DailyTime final : public Component {
 public:
  VOLTRIX_COMPONENT(DailyTime)
  DailyTime() = default;
  DailyTime(const DailyTime&) = default;

  /// Seconds since local midnight.
  float seconds = 0.0f;
  /// Whole seconds left until midnight.
  int timeLeft = 0;
  /// The remainder as shown, unpadded ("2:5:9").
  std::string time;
  Handle<Text> display;
  /// Put before the remainder.
  std::string displayAdd;

  void OnEnable() override;
  void Update() override;
  /// The shown remainder for `secondsSinceMidnight` (hours without the whole day: 0:0:0 at
  /// midnight).
  static std::string Remainder(float secondsSinceMidnight);

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
