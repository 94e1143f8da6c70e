#include "runs/game_tracker.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "levels/level_catalogue.h"
#include "levels/progress_keys.h"
#include "levels/track_builder.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "effects/cam_follow.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "runs/car_code.h"
#include "runs/challenge_mode.h"
#include "runs/run_controls.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// A newly earned goal line is lit opaque white.
constexpr glm::vec4 kEarnedTextColor{1.0f, 1.0f, 1.0f, 1.0f};



// Writes inside an open change: what counts is the change's commit, which reports any failure.
void StoreInt(const std::string& key, int value) { static_cast<void>(Prefs().SetInt(key, value)); }
void StoreFloat(const std::string& key, float value) { static_cast<void>(Prefs().SetFloat(key, value)); }
void StoreString(const std::string& key, const std::string& value) {
  static_cast<void>(Prefs().SetString(key, value));
}

// Ends a change: a failure keeps the run's result on screen and is kept for the caller to report.
void Keep(PreferenceChange& change, std::string& saveError) {
  if (StoreResult saved = change.Commit(); !saved) {
    Log::Error("Progress not saved: " + saved.error);
    if (saveError.empty()) saveError = saved.error;
  }
}

}  // namespace

GameTracker::GameTracker() = default;

void GameTracker::Start() {
  vehicleAwardUnlocks.clear();
  vehiclesToUnlock.clear();
  const VehicleController2* catalogue = vehicleController.Get();
  if (!catalogue) return;
  for (std::size_t i = 0; i < catalogue->vehicles.size(); ++i) {
    if (catalogue->vehicles[i].starUnlockAmount == 0) continue;
    vehicleAwardUnlocks.push_back(catalogue->vehicles[i].starUnlockAmount);
    vehiclesToUnlock.push_back(static_cast<int>(i));
  }
}

ProgramRunner* GameTracker::Runner() const { return carCode.Get(); }

int GameTracker::FillColorIndex(int count, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::nearbyint(static_cast<double>(count) / static_cast<double>(total) * 4.0));
}

void GameTracker::OnWatchStarted() {
  completeAward = timeAward = commandAward = false;
  newBestTime = newBestCommands = false;
  unlockedVehicles.clear();
  awardStepDone = false;
  saveError.clear();
  // Automatic fast-forward is set for the run as it starts, and the challenge notes its clock.
  if (RunControls* controls = runControls.Get()) controls->SetFFInfo();
  if (ChallengeMode* mode = challenge.Get()) mode->RunStarted();
  // A race's total counts from the race's start: the clock as this run begins.
  if (multiplayer) challengeStartTime = challengeTimer;
}

void GameTracker::OnPass(const JudgePass& pass) {
  // 3-4. The count and the zone's fill colour.
  SetText(wheelsInBox, std::to_string(pass.done) + "/" + std::to_string(pass.total));
  const int colour = FillColorIndex(pass.done, pass.total);
  if (finishZoneMat && colour >= 0 && colour < static_cast<int>(finishZoneColors.size()))
    finishZoneMat->SetColor(finishZoneColors[static_cast<std::size_t>(colour)]);
  // 5-6. The hold's count-down, cleared whenever a goal object is out.
  if (!pass.allDone) SetText(countDown, "");
  if (pass.holding) SetText(countDown, std::to_string(static_cast<int>(std::ceil(std::max(pass.stoppedTime, 0.0f)))));
  // 7. With the car gone, the camera watches the first goal object.
  if (CamFollow* cam = camFollow.Get(); cam && !cam->target && !targets.empty()) cam->target = targets[0];
  // 8. The live run time.
  SetText(timeDisplay, FormatTime(timer));
  // 9. Fast-forward ends where the first changed command starts.
  if (RunControls* controls = runControls.Get()) controls->CheckFastForwardEnd(timer);
}

void GameTracker::OnFailureRaised(const std::string& reason) {
  SetText(failedReason, reason);
  SetShown(failedMessage, true);
}

void GameTracker::OnTargetEscaped() { SetText(failedReason, "Target Escaped!"); }

void GameTracker::OnFailureCleared() { SetShown(failedMessage, false); }

void GameTracker::OnSuccess() {
  if (ChallengeMode* mode = challenge.Get(); mode && mode->challengeMode) {
    mode->EndChallenge();
    return;
  }
  if (const CarCode* runner = carCode.Get())
    if (const Road* road = thisRoad.Get()) ShowResultScreen(*runner, *road);
  if (multiplayer) {
    if (Component* race = multiplayerHandler.Get()) race->SendMessage("MultiplayerEnd");
    return;
  }
  // The award step goes on as a routine of its own; this watch is over.
  StartRoutine(AwardStep());
}

bool GameTracker::TakeFailedEnd() {
  // With the challenge's clock run out, this failed run is the challenge's result.
  ChallengeMode* mode = challenge.Get();
  if (!mode || !mode->forceChallengeComplete) return false;
  mode->EndChallenge();
  return true;
}

void GameTracker::OnWatchStopped() {
  if (const Road* road = thisRoad.Get(); !(road && road->levelGoal == static_cast<int>(Road::Goal::Takedown)) &&
                                         finishZoneMat && !finishZoneColors.empty())
    finishZoneMat->SetColor(finishZoneColors.back());
  SetText(countDown, "");
}

void GameTracker::ShowResultScreen(CarCode const& runner, const Road& road) {
  SetShown(runningUI, false);
  if (MenuSlide* slide = menuSlide.Get()) slide->SlideMenu(true);
  SetText(levelTitle, road.name);
  SetText(commands, std::to_string(runner.carCode.size()));
  SetText(time, FormatTime(timer));
  SetText(countDown, "0");
  Time::SetTimeScale(1.0f);
}

Routine GameTracker::AwardStep() {
  const Road* road = thisRoad.Get();
  const CarCode* runner = carCode.Get();
  const TrackBuilder* builder = trackBuilder.Get();
  if (!road || !runner || !builder) {
    awardStepDone = true;
    co_return;
  }
  const LevelPack* pack = nullptr;
  if (builder->selectedPack >= 0 && builder->selectedPack < static_cast<int>(builder->levelPacks.size()))
    pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  const PackKeys packKeys(pack ? pack->gameObject().name : std::string());
  const RoadKeys roadKeys(*road);
  const int commandCount = static_cast<int>(runner->carCode.size());
  // 1. The win sound; the way on waits for the reveals.
  if (AudioSource* sounds = winLoseSounds.Get(); sounds && winClip) sounds->PlayOneShot(winClip, kWinVolume);
  SetShown(nextButton, false);

  // The verdict is one change of the store: a kill at any moment leaves all of it or none, so
  // the flags and the totals always agree and a later run can still earn what was lost.
  PreferenceChange verdict = Prefs().BeginChange();
  // Best time and least commands improve on their own, award or not. A stored record no run can
  // have given reads as none, so the next finish replaces it.
  const float bestTime = Prefs().GetRecordFloat(roadKeys.Time());
  if (bestTime == 0.0f || bestTime > timer) {
    StoreFloat(roadKeys.Time(), timer);
    newBestTime = true;
    SetShown(newTime, true);
  }
  const int leastCommands = Prefs().GetRecordInt(roadKeys.Commands());
  if (leastCommands == 0 || leastCommands > commandCount) {
    StoreInt(roadKeys.Commands(), commandCount);
    newBestCommands = true;
    SetShown(newCommands, true);
  }

  timeAward = commandAward = completeAward = false;
  int packAwards = Prefs().GetInt(packKeys.Awards());
  int awards = Prefs().GetInt(StoreKey::Awards);
  if (Prefs().GetInt(roadKeys.Complete()) == 0) {
    StoreInt(roadKeys.Complete(), 1);
    completeAward = true;
    packAwards = CappedAdd(packAwards, 1);
    awards = CappedAdd(awards, 1);
  }
  if (Prefs().GetInt(roadKeys.TimeAward()) == 0 && timer <= road->goalTime) {
    StoreInt(roadKeys.TimeAward(), 1);
    timeAward = true;
    packAwards = CappedAdd(packAwards, 1);
    awards = CappedAdd(awards, 1);
  }
  if (Prefs().GetInt(roadKeys.CommandAward()) == 0 && road->goalCommands >= static_cast<float>(commandCount)) {
    StoreInt(roadKeys.CommandAward(), 1);
    commandAward = true;
    packAwards = CappedAdd(packAwards, 1);
    awards = CappedAdd(awards, 1);
  }
  StoreInt(packKeys.Awards(), packAwards);
  StoreInt(StoreKey::Awards, awards);
  if (CarCode* code = carCode.Get()) code->SaveSolution(timer);
  Keep(verdict, saveError);
  // 10. The result screen starts from the level selection's lines and icons as they were.
  SetText(countDown, "");
  CopyLevelSelection();
  if (AudioSource* sound = completeSound.Get()) sound->SetPitch(1.0f);

  // 11. The reveals, with a pause before each new award and one after the last.
  co_await WaitSeconds(kRevealPause);
  const bool revealed[] = {completeAward, timeAward, commandAward};
  for (int award = 0; award < 3; ++award) {
    if (!revealed[award]) continue;
    RevealAward(award);
    co_await WaitSeconds(kRevealPause);
  }

  // 12. The vehicles the new total unlocks, then the way on.
  CheckVehicleUnlocks();
  SetShown(nextButton, true);
  awardStepDone = true;
}

void GameTracker::CopyLevelSelection() {
  const LevelSelect* selection = levelSelect.Get();
  if (!selection) return;
  const Handle<Text>* fromLines[] = {&selection->completeGoal, &selection->timeGoal, &selection->commandGoal};
  const Handle<UiImage>* fromIcons[] = {&selection->award1, &selection->award2, &selection->award3};
  const Handle<Text>* lines[] = {&completeGoal, &timeGoal, &commandGoal};
  const Handle<UiImage>* icons[] = {&award1, &award2, &award3};
  for (int i = 0; i < 3; ++i) {
    if (const Text* source = fromLines[i]->Get())
      if (Text* line = lines[i]->Get()) {
        line->text = source->text;
        line->color = source->color;
      }
    if (const UiImage* source = fromIcons[i]->Get())
      if (UiImage* icon = icons[i]->Get()) icon->color = source->color;
  }
}

void GameTracker::RevealAward(int award) {
  if (AudioSource* sound = completeSound.Get()) {
    sound->Play();
    // The goal awards raise the pitch at once, so each rings higher than the one before.
    if (award > 0) sound->SetPitch(sound->Pitch() + kRevealPitchStep);
  }
  const Handle<Text>* lines[] = {&completeGoal, &timeGoal, &commandGoal};
  const Handle<UiImage>* icons[] = {&award1, &award2, &award3};
  const Handle<PulseUI>* pulses[] = {&pulseComplete, &pulseTime, &pulseCommands};
  const auto i = static_cast<std::size_t>(award);
  if (Text* line = lines[i]->Get()) line->color = kEarnedTextColor;
  // The level selection lights its twin, so the screen the player returns to is up to date.
  if (LevelSelect* selection = levelSelect.Get()) {
    const Handle<Text>* twinLines[] = {&selection->completeGoal, &selection->timeGoal, &selection->commandGoal};
    const Handle<UiImage>* twinIcons[] = {&selection->award1, &selection->award2, &selection->award3};
    if (Text* twin = twinLines[i]->Get()) twin->color = kEarnedTextColor;
    for (const Handle<UiImage>* each : {icons[i], twinIcons[i]})
      if (UiImage* icon = each->Get()) icon->color = selection->awardColor;
  }
  if (PulseUI* pulse = pulses[i]->Get()) pulse->PulseItems();
}

void GameTracker::CheckVehicleUnlocks() {
  // Every announcement's keys land together: a threshold is never marked announced without its
  // vehicle, nor a pack reward without its unlock.
  PreferenceChange unlocks = Prefs().BeginChange();
  CheckVehicleUnlocksIn();
  Keep(unlocks, saveError);
}

void GameTracker::CheckVehicleUnlocksIn() {
  const int awards = Prefs().GetInt(StoreKey::Awards);
  for (std::size_t i = 0; i < vehicleAwardUnlocks.size() && i < vehiclesToUnlock.size(); ++i) {
    const int threshold = vehicleAwardUnlocks[i];
    if (awards < threshold || Prefs().GetInt(StoreKey::LastUnlock) >= threshold) continue;
    if (MenuSlide* slide = unlockDisplay.Get()) slide->SlideMenu(true);
    StoreInt(StoreKey::LastUnlock, threshold);
    StoreInt(StoreKey::LastUnlockedVehicle, vehiclesToUnlock[i]);
    unlockedVehicles.push_back(vehiclesToUnlock[i]);
    if (gameObject().ActiveInHierarchy()) StartRoutine(PlaySoundAfter(newCarClip));
  }
  const TrackBuilder* builder = trackBuilder.Get();
  const LevelPack* selected = nullptr;
  if (builder && builder->selectedPack >= 0 && builder->selectedPack < static_cast<int>(builder->levelPacks.size()))
    selected = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  if (!selected) return;
  for (const Handle<LevelPack>& handle : packUnlocks) {
    const LevelPack* pack = handle.Get();
    if (!pack || pack->vehicleReward == -1 || pack->levels.empty()) continue;
    const std::string& name = pack->gameObject().name;
    if (name != selected->gameObject().name) continue;
    const float full = 3.0f * static_cast<float>(pack->levels.size());
    if (static_cast<float>(Prefs().GetInt(PackKeys(*pack).Awards())) / full < 1.0f) continue;
    if (Prefs().GetString(StoreKey::LastPackUnlock) == name) continue;
    if (MenuSlide* slide = unlockDisplay.Get()) slide->SlideMenu(true);
    StoreString(StoreKey::LastPackUnlock, name);
    StoreInt(VehicleUnlockedKey(pack->vehicleReward), 1);
    StoreInt(StoreKey::LastUnlockedVehicle, pack->vehicleReward);
    unlockedVehicles.push_back(pack->vehicleReward);
    if (gameObject().ActiveInHierarchy()) StartRoutine(PlaySoundAfter(newCarClip));
  }
}

Routine GameTracker::PlaySoundAfter(AudioClipPtr clip) {
  // The announcement waits for the win sound to end rather than drown it.
  co_await WaitSeconds(winClip ? static_cast<float>(winClip->Length()) : 0.0f);
  if (AudioSource* sounds = winLoseSounds.Get(); sounds && clip) sounds->PlayOneShot(clip, kWinVolume);
}

void GameTracker::UseDefaultSounds() {
  if (!winClip) winClip = SynthWinJingle();
  if (!newCarClip) newCarClip = SynthNewCarFanfare();
  if (!loseClip) loseClip = SynthLoseFigure();
  if (AudioSource* sound = completeSound.Get(); sound && !sound->clip) sound->clip = SynthAwardDing();
}

// --- The race ----------------------------------------------------------------------------------

void GameTracker::StartMultiplayerMode(float timeToBeat, const std::string& userName) {
  theirName = userName;
  theirTime = timeToBeat;
  SetText(challengeTimerText, "0s");
  if (Text* clock = challengeTimerText.Get()) clock->gameObject().SetActive(true);
  SetShown(loadSavesButton, false);
  SetShown(awardsDisplay, false);
  SetShown(tryAgainButton, false);
  SetShown(nextButton, false);
  SetShown(multiplayerEndStuff, true);
  levelComplete = false;
  challengeTimer = 0.0f;
  challengeStartTime = 0.0f;
  multiplayer = true;
  StopRoutine(raceClock);
  if (gameObject().ActiveInHierarchy()) raceClock = StartRoutine(MultiplayerTimer());
}

Routine GameTracker::MultiplayerTimer() {
  for (;;) {
    co_await EndOfFrame();
    if (levelComplete || !multiplayer) co_return;
    // Game time: the race is judged on simulated time, which fast-forward speeds up alike.
    challengeTimer += Time::DeltaTime();
    SetText(challengeTimerText, std::to_string(static_cast<int>(std::nearbyint(challengeTimer))) + "s");
  }
}

void GameTracker::EndMultiplayerMode() {
  StopRoutine(raceClock);
  multiplayer = false;
  if (Text* clock = challengeTimerText.Get()) clock->gameObject().SetActive(false);
  SetShown(loadSavesButton, true);
  SetShown(awardsDisplay, true);
  SetShown(tryAgainButton, true);
  SetShown(nextButton, true);
  SetShown(multiplayerEndStuff, false);
}

void GameTracker::VisitFields(FieldVisitor& v) {
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "sceneCreator", sceneCreator);
  Field(v, "finishZoneColors", finishZoneColors);
  // finishZoneMat is shared with the zone's renderer, which owns it; it is not a copied field.
  Field(v, "timeDisplay", timeDisplay);
  Field(v, "wheelsInBox", wheelsInBox);
  Field(v, "countDown", countDown);
  Field(v, "failedMessage", failedMessage);
  Field(v, "stillFailTime", stillFailTime);
  Field(v, "failedMessageTime", failedMessageTime);
  Field(v, "failedReason", failedReason);
  Field(v, "camFollow", camFollow);
  Field(v, "levelComplete", levelComplete);
  Field(v, "levelTitle", levelTitle);
  Field(v, "time", time);
  Field(v, "commands", commands);
  Field(v, "newTime", newTime);
  Field(v, "newCommands", newCommands);
  Field(v, "menuSlide", menuSlide);
  Field(v, "runningUI", runningUI);
  Field(v, "levelSelect", levelSelect);
  Field(v, "completeGoal", completeGoal);
  Field(v, "timeGoal", timeGoal);
  Field(v, "commandGoal", commandGoal);
  Field(v, "award1", award1);
  Field(v, "award2", award2);
  Field(v, "award3", award3);
  Field(v, "completeSound", completeSound);
  Field(v, "winLoseSounds", winLoseSounds);
  // The clips are shared, never-changing data; copies share them like finishZoneMat.
  Field(v, "pulseComplete", pulseComplete);
  Field(v, "pulseTime", pulseTime);
  Field(v, "pulseCommands", pulseCommands);
  Field(v, "lastSetTime", lastSetTime);
  Field(v, "unlockDisplay", unlockDisplay);
  Field(v, "vehicleController", vehicleController);
  Field(v, "vehicleAwardUnlocks", vehicleAwardUnlocks);
  Field(v, "vehiclesToUnlock", vehiclesToUnlock);
  Field(v, "packUnlocks", packUnlocks);
  Field(v, "nextButton", nextButton);
  Field(v, "failed", failed);
  Field(v, "thisRoad", thisRoad);
  Field(v, "timer", timer);
  Field(v, "simScene", simScene);
  Field(v, "runControls", runControls);
  Field(v, "challenge", challenge);
  Field(v, "multiplayer", multiplayer);
  Field(v, "multiplayerHandler", multiplayerHandler);
  Field(v, "theirTime", theirTime);
  Field(v, "theirName", theirName);
  Field(v, "challengeTimer", challengeTimer);
  Field(v, "challengeStartTime", challengeStartTime);
  Field(v, "challengeTimerText", challengeTimerText);
  Field(v, "loadSavesButton", loadSavesButton);
  Field(v, "awardsDisplay", awardsDisplay);
  Field(v, "tryAgainButton", tryAgainButton);
  Field(v, "multiplayerEndStuff", multiplayerEndStuff);
  Field(v, "resultText", resultText);
  Field(v, "yourNameText", yourNameText);
  Field(v, "yourTimeText", yourTimeText);
  Field(v, "theirNameText", theirNameText);
  Field(v, "theirTimeText", theirTimeText);
  Field(v, "multiRewardText", multiRewardText);
  Field(v, "multiAward", multiAward);
  Field(v, "multiRewardPulse", multiRewardPulse);
  Field(v, "winPulse", winPulse);
  Field(v, "winColor", winColor);
  Field(v, "lostColor", lostColor);
}

// --- The award sounds ------------------------------------------------------------------------

namespace {

// One note of a clip: a frequency, when it starts and how long it sounds, seconds, and its level.
struct Note {
  float hz;
  float start;
  float length;
  float level;
};

// A partial of a note's timbre: a multiple of the note's frequency, its level and how fast it
// dies away (1/seconds).
struct Partial {
  float ratio;
  float level;
  float decay;
};

// Bright, slightly square tones for the jingles; a bell's inharmonic partials for the ding.
constexpr Partial kChime[] = {{1.0f, 1.0f, 3.0f}, {2.0f, 0.45f, 5.0f}, {3.0f, 0.22f, 7.0f}, {4.0f, 0.1f, 9.0f}};
constexpr Partial kBell[] = {{1.0f, 1.0f, 6.0f}, {2.76f, 0.5f, 10.0f}, {5.4f, 0.25f, 16.0f}, {8.93f, 0.12f, 24.0f}};

// Seconds of the rise at a note's start and of the fade at its end, so nothing clicks.
constexpr float kAttack = 0.006f;
constexpr float kRelease = 0.03f;

AudioClipPtr RenderNotes(std::string name, std::initializer_list<Note> notes, const Partial (&timbre)[4]) {
  float seconds = 0.0f;
  for (const Note& n : notes) seconds = std::max(seconds, n.start + n.length);
  const std::size_t count = static_cast<std::size_t>(std::ceil(seconds * kSynthSampleRate));
  std::vector<double> mix(count, 0.0);
  for (const Note& n : notes) {
    const std::size_t first = static_cast<std::size_t>(n.start * kSynthSampleRate);
    const std::size_t length = static_cast<std::size_t>(n.length * kSynthSampleRate);
    for (std::size_t i = 0; i < length && first + i < count; ++i) {
      const double t = static_cast<double>(i) / kSynthSampleRate;
      const double envelope = std::min({1.0, t / kAttack, (n.length - t) / kRelease});
      double sample = 0.0;
      for (const Partial& p : timbre)
        sample += p.level * std::exp(-p.decay * t) * std::sin(2.0 * std::numbers::pi * n.hz * p.ratio * t);
      mix[first + i] += n.level * std::max(envelope, 0.0) * sample;
    }
  }
  double peak = 0.0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  std::vector<float> samples(count);
  const double gain = peak > 0.0 ? 0.8 / peak : 0.0;
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(mix[i] * gain);
  return AudioClip::Create(std::move(name), kSynthSampleRate, std::move(samples));
}

// Equal-tempered pitches, Hz.
constexpr float kG4 = 392.0f, kC5 = 523.25f, kE5 = 659.26f, kG5 = 783.99f, kC6 = 1046.5f, kE6 = 1318.51f;

}  // namespace

AudioClipPtr SynthWinJingle() {
  // Up the major chord and onto the octave, held.
  return RenderNotes("WinJingle",
                     {{kC5, 0.0f, 0.14f, 0.8f}, {kE5, 0.11f, 0.14f, 0.8f}, {kG5, 0.22f, 0.14f, 0.8f},
                      {kC6, 0.33f, 0.57f, 1.0f}},
                     kChime);
}

AudioClipPtr SynthNewCarFanfare() {
  // Three pick-up notes, then the whole chord.
  return RenderNotes("NewCarFanfare",
                     {{kG4, 0.0f, 0.1f, 0.9f}, {kG4, 0.13f, 0.1f, 0.9f}, {kG4, 0.26f, 0.1f, 0.9f},
                      {kC5, 0.39f, 0.8f, 0.7f}, {kE5, 0.39f, 0.8f, 0.6f}, {kG5, 0.39f, 0.8f, 0.6f},
                      {kC6, 0.39f, 0.8f, 0.5f}},
                     kChime);
}

AudioClipPtr SynthAwardDing() { return RenderNotes("AwardDing", {{kE6, 0.0f, 0.45f, 1.0f}}, kBell); }

}  // namespace voltrix
