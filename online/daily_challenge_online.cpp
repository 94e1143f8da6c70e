#include "online/daily_challenge_online.h"

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "online/online_wire.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"
#include "runs/daily_challenge.h"

namespace voltrix {

namespace {

std::string TextOf(const Handle<Text>& label) {
  const Text* t = label.Get();
  return t ? t->text : std::string();
}

bool IsShown(const Handle<GameObject>& object) {
  const GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

}  // namespace

void DailyChallengeOnline::OnEnable() {
  if (CarCode* code = carCode.Get()) code->challengeMode = true;
  // A road at index 0 is not remembered as known: the next activation asks again.
  if (!downloadingInfo && levelPack == 0 && level == 0) {
    StartRoutine(GetDailyRoad());
  } else if (ready && !challengeId.empty() && challengeId == Prefs().GetString("LastCompletedChallenge")) {
    // Back from finishing the known challenge: its result shows, not a second go at it.
    ShowFinished();
  }
}

void DailyChallengeOnline::ShowFinished() {
  SetShown(playButton, false);
  SetText(readyText, kCompleteText);
  SetInfo();
  SetText(completeTime, Prefs().GetString("ChallengeTime"));
  SetText(completeCommands, Prefs().GetString("ChallengeCommands"));
  SetShown(scoreInfo, true);
}

void DailyChallengeOnline::OnDisable() {
  // Hiding the screen ends its routines: a request left behind would keep the screen waiting.
  if (HttpClient* client = HttpClient::Installed(); client && request) client->Cancel(request);
  request.reset();
  downloadingInfo = false;
  countingDown = false;
}

void DailyChallengeOnline::Update() {
  // In the first second after midnight the scene starts over, and asks for the new day.
  if (const DailyTime* clock = timeTracker.Get(); clock && clock->seconds < 1.0f) SceneManager::ReloadMain();
}

Routine DailyChallengeOnline::GetDailyRoad() {
  // 1.
  downloadingInfo = true;
  ready = false;
  // A new request: the last error's buttons make way for play again.
  if (IsShown(offlineButton)) SetShown(playButton, true);
  SetShown(retryButton, false);
  SetShown(offlineButton, false);
  SetShown(messageBox, true);
  SetText(messageText, kGettingChallenge);
  // 2.
  HttpClient* client = HttpClient::Installed();
  if (!client) {
    ShowError("online play is off", false);
    downloadingInfo = false;
    co_return;
  }
  HttpOptions options;
  options.timeoutSeconds = timeoutSeconds;
  request = client->PostForm(getTrackURL, {}, this, options);
  co_await Completion(request);
  // 3-5.
  const HttpReply reply = request->Reply();
  request.reset();
  ShowReply(reply);
  // 6. The box stays up only for an error or the update notice.
  if (TextOf(messageText) == kGettingChallenge) SetShown(messageBox, false);
  downloadingInfo = false;
}

void DailyChallengeOnline::ShowReply(const HttpReply& reply) {
  if (reply.isNetworkError || reply.isHttpError) {
    ShowError(reply.error, true);
    return;
  }
  const DailyReplyRead read = ReadDailyReply(reply.text);
  TrackBuilder* builder = trackBuilder.Get();
  if (!read.reply || !builder) {
    // A reply the game cannot read is treated as one from a newer version.
    if (!read.reply) Log::Warning("Daily challenge reply " + read.reason);
    ShowUpdateNotice();
    return;
  }
  if (!Prefs().SetString("LastPlayedChallenge", read.reply->challengeId))
    Log::Warning("Could not store LastPlayedChallenge");
  std::vector<int> roadCounts;
  for (const Handle<LevelPack>& pack : builder->levelPacks)
    roadCounts.push_back(pack ? static_cast<int>(pack->levels.size()) : 0);
  const std::optional<RoadPlace> place = LocateGlobalRoad(read.reply->roadIndex, roadCounts);
  if (!place) {
    // The service knows roads this copy of the game lacks.
    ShowUpdateNotice();
    return;
  }
  levelPack = place->pack;
  level = place->road;
  ready = true;
  challengeId = read.reply->challengeId;
  // The road is named at once, as the device's own challenge names its drawn road; it is built
  // when the player starts (or the finished branch shows it).
  ShowRoadNames();
  if (challengeId == Prefs().GetString("LastCompletedChallenge")) ShowFinished();
}

void DailyChallengeOnline::ShowError(const std::string& reason, bool canRetry) {
  SetText(messageText, std::string(kErrorPrefix) + reason);
  // Play would wait for a road that is not coming.
  SetShown(playButton, false);
  SetShown(retryButton, canRetry);
  SetShown(offlineButton, true);
}

void DailyChallengeOnline::ShowUpdateNotice() {
  SetText(messageText, kUpdateNotice);
  // Asking again brings the same road; Play would wait for one that is never drivable.
  SetShown(playButton, false);
  SetShown(retryButton, false);
  SetShown(offlineButton, true);
}

void DailyChallengeOnline::Retry() {
  if (downloadingInfo || !gameObject().ActiveInHierarchy()) return;
  StartRoutine(GetDailyRoad());
}

void DailyChallengeOnline::ShowRoadNames() {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder || levelPack < 0 || levelPack >= static_cast<int>(builder->levelPacks.size())) return;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(levelPack)].Get();
  if (!pack) return;
  SetText(levelPackText, pack->packName);
  if (level >= 0 && level < static_cast<int>(pack->levels.size()))
    if (const Road* road = pack->levels[static_cast<std::size_t>(level)].Get()) SetText(levelText, road->name);
}

void DailyChallengeOnline::SetInfo() {
  TrackBuilder* builder = trackBuilder.Get();
  if (!builder) return;
  builder->selectedPack = levelPack;
  builder->selectedRoad = level;
  ShowRoadNames();
  builder->BuildRoad(gameObject().GetScene(), false);
}

void DailyChallengeOnline::StartRun() {
  // A second press during the count-down would start the run twice.
  if (!ready || countingDown) return;
  SetInfo();
  if (gameObject().ActiveInHierarchy()) StartRoutine(StartingRun());
}

Routine DailyChallengeOnline::StartingRun() {
  countingDown = true;
  co_await WaitForRoutine(StartRoutine(ReadyCountdown(readyText, beeper, realPlayButton)));
  countingDown = false;
}

void DailyChallengeOnline::GoBack() {
  if (TrackBuilder* builder = trackBuilder.Get()) builder->Start();
  if (CarCode* code = carCode.Get()) code->challengeMode = false;
}

void DailyChallengeOnline::VisitFields(FieldVisitor& v) {
  Field(v, "carCode", carCode);
  Field(v, "getTrackURL", getTrackURL);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "downloadingInfo", downloadingInfo);
  Field(v, "ready", ready);
  Field(v, "messageBox", messageBox);
  Field(v, "playButton", playButton);
  Field(v, "retryButton", retryButton);
  Field(v, "offlineButton", offlineButton);
  Field(v, "scoreInfo", scoreInfo);
  Field(v, "messageText", messageText);
  Field(v, "levelPackText", levelPackText);
  Field(v, "levelText", levelText);
  Field(v, "readyText", readyText);
  Field(v, "completeTime", completeTime);
  Field(v, "completeCommands", completeCommands);
  Field(v, "beeper", beeper);
  Field(v, "realPlayButton", realPlayButton);
  Field(v, "levelPack", levelPack);
  Field(v, "level", level);
  Field(v, "timeTracker", timeTracker);
}

}  // namespace voltrix
