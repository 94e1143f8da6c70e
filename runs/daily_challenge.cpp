/*
 * Draws the day's road from the local date and takes the player through it. Enabling the screen
 * only names the road, unless today's result is already stored; SetInfo makes the same draw again,
 * marks the day as played and builds the road. Both ways in, StartRun and the advert's WaitForAd,
 * set `challengeMode`, call SetInfo and then run the count-down, whose last act is to click
 * `realPlayButton`. DailyTime separately counts down to midnight on its own clock, read from the
 * system when it is enabled.
 */
#include "runs/daily_challenge.h"

#include <cmath>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "platform/util/random.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "runs/level_select.h"
#include "runs/car_code.h"
#include "runs/challenge_day.h"
#include "services/ads.h"

namespace voltrix {

namespace {

constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSecondsPerDay = 86400.0f;


}  // namespace

int DailySeed(const LocalDateTime& date) {
  // No padding is added. The largest value for a four-digit year, 31129999, still fits an int, so
  // the parse cannot overflow.
  const std::string text = std::to_string(date.day) + std::to_string(date.month) + std::to_string(date.year);
  return std::stoi(text);
}

// One generator serves both draws, pack first, so swapping them or adding a draw between them
// would change the road of every day. With no available packs the result keeps -1 for both
// indices, which the callers' range checks turn away.
DailyRoad DrawDailyRoad(int seed, const std::vector<int>& availablePacks, const std::vector<int>& roadCounts) {
  DailyRoad day;
  if (availablePacks.empty()) return day;
  Random random(seed);
  day.pack = availablePacks[static_cast<std::size_t>(random.Range(0, static_cast<int>(availablePacks.size())))];
  // `availablePacks` is set apart from the catalogue, so a pack number may lie outside it; that
  // counts as zero roads instead of reading past the end.
  const int roads = day.pack >= 0 && day.pack < static_cast<int>(roadCounts.size())
                        ? roadCounts[static_cast<std::size_t>(day.pack)] : 0;
  day.road = random.Range(0, roads);
  return day;
}

void DailyChallenge::ShowDayRoad() {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder) return;
  // A null pack still gets an entry, with zero roads, so that the list stays indexed by pack
  // number.
  std::vector<int> roadCounts;
  for (const Handle<LevelPack>& pack : builder->levelPacks)
    roadCounts.push_back(pack ? static_cast<int>(pack->levels.size()) : 0);
  const DailyRoad day = DrawDailyRoad(DailySeed(Time::LocalNow()), availablePacks, roadCounts);
  if (day.pack < 0 || day.pack >= static_cast<int>(builder->levelPacks.size())) return;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(day.pack)].Get();
  if (!pack || day.road < 0 || day.road >= static_cast<int>(pack->levels.size())) return;
  SetText(levelPackText, pack->packName);
  if (const Road* road = pack->levels[static_cast<std::size_t>(day.road)].Get()) SetText(levelText, road->name);
}

void DailyChallenge::OnEnable() {
  // The day's road is named before it is played; only playing marks it played.
  ShowDayRoad();
  SetShown(backButton, true);
  const std::string id = TodayChallengeId();
  if (id == Prefs().GetString("LastCompletedChallenge")) {
    SetShown(playButton, false);
    SetText(readyText, kCompleteText);
    // This stores LastPlayedChallenge before that key is compared further down, so a finished day
    // normally passes both checks; they set the same buttons, so the overlap does no harm.
    SetInfo();
    const std::string time = Prefs().GetString("ChallengeTime");
    SetText(completeTime, time);
    SetText(completeCommands, Prefs().GetString("ChallengeCommands"));
    const LevelSelect* selection = levelSelect.Get();
    const glm::vec4 earned = selection ? selection->awardColor : kWhite;
    if (UiImage* icon = award1.Get()) icon->color = earned;
    if (Text* caption = award1Text.Get()) caption->color = kWhite;
    // A stored "DNF" earns the first award alone; any other stored time lights the remaining three
    // as well.
    if (time != "DNF") {
      for (const Handle<UiImage>* icon : {&award2, &award3, &award4})
        if (UiImage* image = icon->Get()) image->color = earned;
      if (Text* caption = award2Text.Get()) caption->color = kWhite;
    }
    SetShown(tryAgainButton, true);
  }
  // Reached without the branch above when today's challenge was started but has no stored
  // completion: no result is shown, and trying again replaces playing.
  if (Prefs().GetString("LastPlayedChallenge") == id) {
    SetShown(playButton, false);
    SetShown(tryAgainButton, true);
  }
}

void DailyChallenge::SetInfo() {
  // 1-3. The same draw for every player on the same day.
  const LocalDateTime today = Time::LocalNow();
  if (!Prefs().SetString("LastPlayedChallenge", ChallengeDayId(today)))
    Log::Warning("Could not store LastPlayedChallenge");
  TrackBuilder* builder = trackBuilder.Get();
  if (!builder) return;
  std::vector<int> roadCounts;
  for (const Handle<LevelPack>& pack : builder->levelPacks)
    roadCounts.push_back(pack ? static_cast<int>(pack->levels.size()) : 0);
  const DailyRoad day = DrawDailyRoad(DailySeed(today), availablePacks, roadCounts);
  if (day.pack < 0 || day.pack >= static_cast<int>(builder->levelPacks.size())) return;
  // 4. The selection is the challenge's own; the player's stored one stays for the way back.
  builder->selectedPack = day.pack;
  builder->selectedRoad = day.road;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(day.pack)].Get();
  SetText(levelPackText, pack ? pack->packName : std::string());
  // Asked for only after both indices are set, since the name shown has to be that of the new
  // selection.
  if (const Road* road = builder->SelectedRoad()) SetText(levelText, road->name);
  // 5.
  builder->BuildRoad(gameObject().GetScene(), false);
  if (LevelSelect* selection = levelSelect.Get()) selection->SetInfo();
}

void DailyChallenge::StartRun() {
  SetShown(backButton, false);
  // Set before SetInfo, so the mode is already on while the road is built; WaitForAd keeps the
  // same order.
  if (CarCode* code = carCode.Get()) code->challengeMode = true;
  SetInfo();
  if (gameObject().ActiveInHierarchy()) StartRoutine(StartingRun());
}

// The handles are taken by value because the routine outlives the call that started it, and each
// is resolved again after a wait in case its object has gone. "Ready" shows at 0 s, the digits at
// 1, 2 and 3 s, and the click comes at 4 s.
Routine ReadyCountdown(Handle<Text> readyText, Handle<AudioSource> beeper, Handle<Button> realPlayButton) {
  SetText(readyText, "Ready");
  for (const char* count : {"3", "2", "1"}) {
    co_await WaitSeconds(1.0f);
    SetText(readyText, count);
    if (AudioSource* beep = beeper.Get()) beep->Play();
  }
  co_await WaitSeconds(1.0f);
  if (AudioSource* beep = beeper.Get()) {
    beep->SetPitch(DailyChallenge::kGoPitch);
    beep->Play();
  }
  if (const Button* button = realPlayButton.Get()) button->onClick.Invoke();
}

Routine DailyChallenge::StartingRun() { return ReadyCountdown(readyText, beeper, realPlayButton); }

void DailyChallenge::RestartRun() {
  SetShown(tryAgainButton, false);
  if (Ads* adverts = ads.Get()) adverts->ShowRewardedVideo();
  if (gameObject().ActiveInHierarchy()) StartRoutine(WaitForAd());
}

Routine DailyChallenge::WaitForAd() {
  for (;;) {
    // Resolved anew on each pass, because the component may disappear between frames; that ends
    // the wait too.
    const Ads* adverts = ads.Get();
    if (!adverts || !adverts->showingAd) break;
    co_await NextFrame();
  }
  const Ads* adverts = ads.Get();
  // With no Ads component there is nothing to watch, so the retry is granted. Otherwise it depends
  // on the reward having been completed, and an advert left early only brings the button back.
  if (!adverts || adverts->rewardAdComplete) {
    if (CarCode* code = carCode.Get()) code->challengeMode = true;
    SetInfo();
    StartRoutine(StartingRun());
  } else {
    SetShown(tryAgainButton, true);
  }
}

void DailyChallenge::GoBack() {
  // Running Start again replaces the day's selection, which SetInfo wrote into the builder, with
  // the player's own.
  if (TrackBuilder* builder = trackBuilder.Get()) builder->Start();
  if (CarCode* code = carCode.Get()) code->challengeMode = false;
}

// A visitor learns of the fields only through this list, so a new field that it should see needs a
// line here.
void DailyChallenge::VisitFields(FieldVisitor& v) {
  Field(v, "availablePacks", availablePacks);
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "backButton", backButton);
  Field(v, "playButton", playButton);
  Field(v, "tryAgainButton", tryAgainButton);
  Field(v, "levelPackText", levelPackText);
  Field(v, "levelText", levelText);
  Field(v, "readyText", readyText);
  Field(v, "completeTime", completeTime);
  Field(v, "completeCommands", completeCommands);
  Field(v, "beeper", beeper);
  Field(v, "realPlayButton", realPlayButton);
  Field(v, "award1", award1);
  Field(v, "award2", award2);
  Field(v, "award3", award3);
  Field(v, "award4", award4);
  Field(v, "award1Text", award1Text);
  Field(v, "award2Text", award2Text);
  Field(v, "levelSelect", levelSelect);
  Field(v, "ads", ads);
}

// --- DailyTime ----------------------------------------------------------------------------

std::string DailyTime::Remainder(float secondsSinceMidnight) {
  // Rounded to whole seconds before splitting, so the three parts agree. At 78891 s (21:54:51)
  // 7509 s are left: 2 hours, 125 % 60 = 5 minutes and 9 seconds, giving "2:5:9".
  const int left = static_cast<int>(std::nearbyint(kSecondsPerDay - secondsSinceMidnight));
  // A whole day left shows as no hours at all, as a clock face does at midnight.
  const int hours = (left / 3600) % 24;
  return std::to_string(hours) + ":" + std::to_string(left / 60 % 60) + ":" + std::to_string(left % 60);
}

void DailyTime::OnEnable() {
  const LocalDateTime now = Time::LocalNow();
  seconds = static_cast<float>(now.hour * 3600 + now.minute * 60 + now.second);
}

void DailyTime::Update() {
  // Unscaled time keeps the clock at real speed whatever the game's time scale. Once past 86400 it
  // starts again from 0, without reading the system clock.
  seconds += Time::UnscaledDeltaTime();
  if (seconds > kSecondsPerDay) seconds = 0.0f;
  // Uses the same rounding as Remainder, so number and text match, except at exactly midnight,
  // where this holds 86400 and the text reads "0:0:0".
  timeLeft = static_cast<int>(std::nearbyint(kSecondsPerDay - seconds));
  time = Remainder(seconds);
  SetText(display, displayAdd + time);
}

void DailyTime::VisitFields(FieldVisitor& v) {
  Field(v, "seconds", seconds);
  Field(v, "timeLeft", timeLeft);
  Field(v, "time", time);
  Field(v, "display", display);
  Field(v, "displayAdd", displayAdd);
}

}  // namespace voltrix
