#include "runs/run_controls.h"

#include <cmath>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/time.h"
#include "platform/util/number_text.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "services/ads.h"
#include "services/sharing_system.h"
#include "simulation/scene_creator.h"

namespace voltrix {

namespace {
void Slide(const Handle<MenuSlide>& slide, bool opening) {
  if (MenuSlide* s = slide.Get()) s->SlideMenu(opening);
}
}  // namespace

// --- Speed --------------------------------------------------------------------------------

float RunControls::TimeScale() const { return paused ? pausedScale : Time::TimeScale(); }

void RunControls::SetTimeScale(float scale) {
  // A paused run keeps its speed for when it goes on.
  if (paused) {
    pausedScale = scale;
  } else {
    Time::SetTimeScale(scale);
  }
}

void RunControls::ShowSlider(float scale) {
  if (Slider* slider = timeSlider.Get()) slider->SetValueWithoutNotify(scale * 10.0f);
}

void RunControls::ToggleFF() {
  autoFF = !autoFF;
  SetShown(ffCheck, autoFF);
  if (autoFF) {
    SetFFInfo();
  } else {
    ResetTimeScale();
  }
}

void RunControls::SetFFInfo() {
  // 1-2. Where the first changed command starts; with nothing changed the whole run is quick.
  newCommandTime = 0.0f;
  const CarCode* code = carCode.Get();
  const int newestEdit = code ? code->newestEdit : -1;
  if (newestEdit == -1) {
    newCommandTime = 100000.0f;
  } else {
    for (int i = 0; i < newestEdit && i < static_cast<int>(code->carCode.size()); ++i)
      newCommandTime += code->carCode[static_cast<std::size_t>(i)].time;
  }
  // 3-4.
  if (autoFF) SetTimeScale(kFastForward);
  ShowSlider(TimeScale());
}

void RunControls::ResetTimeScale() {
  SetTimeScale(1.0f);
  ShowSlider(1.0f);
}

void RunControls::ChangeTimeScale(Slider& slider) {
  const float scale = slider.Value() / 10.0f;
  SetTimeScale(scale);
  if (GameTracker* watch = tracker.Get()) watch->lastSetTime = scale;
}

void RunControls::CancelFF() {
  autoFF = false;
  SetShown(ffCheck, false);
}

void RunControls::CheckFastForwardEnd(float runTime) {
  // Only fast-forward's own speed ends here; a speed the player chose stays.
  if (runTime > newCommandTime && autoFF && TimeScale() == kFastForward) ResetTimeScale();
}

// --- Pause --------------------------------------------------------------------------------

bool RunControls::RunPlaying() const {
  const CarCode* code = carCode.Get();
  return code && code->playProgram && code->Enabled();
}

void RunControls::TogglePause() {
  if (paused) {
    Resume();
  } else {
    Pause();
  }
}

void RunControls::Pause() {
  // The start-up sets the run's speed as the car lands: a pause before then would not hold.
  if (paused || !RunPlaying()) return;
  pausedScale = Time::TimeScale();
  paused = true;
  Time::SetTimeScale(0.0f);
  ShowPause();
}

void RunControls::Resume() {
  if (!paused) return;
  paused = false;
  Time::SetTimeScale(pausedScale);
  ShowPause();
}

void RunControls::StepOnce() {
  if (paused) Time::StepFixed();
}

void RunControls::ShowPause() {
  if (Text* label = pauseLabel.Get()) label->text = paused ? "Resume" : "Pause";
  if (Button* step = stepButton.Get()) step->interactable = paused;
}

std::string RunControls::SpeedText(float scale) {
  // The slider moves in tenths; the caption never shows more than it can set.
  return "Speed ×" + FormatGeneral(static_cast<float>(std::nearbyint(scale * 10.0f) / 10.0));
}

void RunControls::Update() {
  // The run ended or stopped during the pause, or its speed was set from elsewhere (a stop sets
  // normal speed, so does the result screen): the pause is over, the speed stays as set.
  if (paused && (!RunPlaying() || Time::TimeScale() != 0.0f)) {
    paused = false;
    ShowPause();
  }
  if (Text* label = timeScaleLabel.Get()) {
    const std::string shown = paused ? "Paused" : SpeedText(Time::TimeScale());
    if (label->text != shown) label->text = shown;
  }
}

void RunControls::OnDisable() {
  // The controls going away never leave the game frozen.
  Resume();
}

// --- Result screen ------------------------------------------------------------------------

void RunControls::RetryLevel() { PlayAgain(); }

void RunControls::PlayAgain() {
  Resume();
  SetShown(newTime, false);
  SetShown(newCommands, false);
  CarCode* code = carCode.Get();
  if (code) code->SetEnabled(true);
  Slide(menuSlide, false);
  if (MenuSlide* unlock = unlockDisplay.Get(); unlock && unlock->gameObject().ActiveSelf()) unlock->SlideMenu(false);
  if (code) {
    code->StopProgram();
    code->LoadSolutions();
  }
  if (Ads* adverts = ads.Get()) adverts->ShowInterstitialAd();
}

void RunControls::PlayNextLevel() {
  // 1. Where the road was in its pack, before the level selection moves on.
  int index = 0;
  int count = 0;
  if (const TrackBuilder* builder = trackBuilder.Get(); builder && builder->SelectedRoad()) {
    index = builder->selectedRoad;
    count = static_cast<int>(builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)]->levels.size());
  }
  // The last road of a pack leads to the pack selection, not round to the pack's first road.
  const bool lastRoad = index >= count - 1;
  if (nextRoad.ListenerCount() > 0) {
    // The scene's menus leave the run and the result screen their own way.
    Resume();
    nextRoad.Invoke(lastRoad);
    if (Ads* adverts = ads.Get()) adverts->ShowInterstitialAd();
    return;
  }
  ResetMenu();
  if (CarCode* code = carCode.Get()) code->ClearProgram();
  Slide(lastRoad ? levelPackSlide : levelSelectSlide, true);
}

void RunControls::ResetMenu() {
  Resume();
  if (SceneCreator* creator = sceneCreator.Get()) creator->RemoveOldScene();
  if (LevelSelect* selection = levelSelect.Get()) selection->ChangeTrack(1);
  SetShown(newTime, false);
  SetShown(newCommands, false);
  CarCode* code = carCode.Get();
  if (code) {
    // Hidden, the runner sets itself up afresh the next time it is shown.
    code->gameObject().SetActive(false);
    code->SetEnabled(true);
  }
  Slide(menuSlide, false);
  if (code) {
    code->StopProgram();
    code->DeleteSolutions();
  }
  if (Ads* adverts = ads.Get()) adverts->ShowInterstitialAd();
}

std::string RunControls::ScoreText() const {
  const GameTracker* watch = tracker.Get();
  const Road* road = watch ? watch->thisRoad.Get() : nullptr;
  const CarCode* code = carCode.Get();
  const std::size_t commandCount = code ? code->carCode.size() : 0;
  return "I passed the level " + (road ? road->name : std::string()) + " in " + FormatTime(watch ? watch->timer : 0.0f) +
         " using only " + std::to_string(commandCount) + " commands! Can you beat me in Voltrix?";
}

void RunControls::ShareScore() {
  if (SharingSystem* share = sharing.Get()) share->Share(ScoreText());
}

void RunControls::VisitFields(FieldVisitor& v) {
  Field(v, "tracker", tracker);
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "sceneCreator", sceneCreator);
  Field(v, "menuSlide", menuSlide);
  Field(v, "levelSelectSlide", levelSelectSlide);
  Field(v, "levelPackSlide", levelPackSlide);
  Field(v, "levelSelect", levelSelect);
  Field(v, "newTime", newTime);
  Field(v, "newCommands", newCommands);
  Field(v, "unlockDisplay", unlockDisplay);
  Field(v, "ads", ads);
  Field(v, "sharing", sharing);
  Field(v, "newCommandTime", newCommandTime);
  Field(v, "autoFF", autoFF);
  Field(v, "ffCheck", ffCheck);
  Field(v, "timeSlider", timeSlider);
  Field(v, "timeScaleLabel", timeScaleLabel);
  Field(v, "pauseLabel", pauseLabel);
  Field(v, "stepButton", stepButton);
  nextRoad.VisitFields(v, "nextRoad");
}

}  // namespace voltrix
