/*
 * Runs one attempt at a road against a real-time clock and settles its outcome. Starting an
 * attempt resets the screen and the flags shared with the tracker, then launches the clock
 * routine, which counts up until the tracker reports completion or the time is used up. In the
 * latter case it raises a flag and has the program started if no run is under way. The ending
 * stores awards and result first and only then plays the timed reveal. A retry waits for the
 * advert, empties the program and goes through the same start. Default sounds are synthesised from
 * short lists of tones.
 */
#include "runs/challenge_mode.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "services/ads.h"

namespace voltrix {

namespace {

constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Volume of the buzzer and of the win and lose clips.
constexpr float kHalfVolume = 0.5f;
// Pitch added by each award of a success's reveal.
constexpr float kPitchStep = 0.5f;


// A challenge's end changes its four keys together or not at all: the total, the finished
// challenge, and the result shown on the daily screen.
void StoreChallengeEnd(int awards, const std::string& completed, const std::string& time,
                       const std::string& commands) {
  // The four values belong to one change, and Commit's result is the one acted on, which is why
  // those of the setters are dropped. A failed save is only logged; the result screen still
  // follows.
  PreferenceChange change = Prefs().BeginChange();
  static_cast<void>(Prefs().SetInt("Awards", awards));
  static_cast<void>(Prefs().SetString("LastCompletedChallenge", completed));
  static_cast<void>(Prefs().SetString("ChallengeTime", time));
  static_cast<void>(Prefs().SetString("ChallengeCommands", commands));
  if (const StoreResult saved = change.Commit(); !saved)
    Log::Warning("The challenge's result was not saved: " + saved.error);
}

}  // namespace

// Halves go to the even neighbour: 9.5 shows 10, 8.5 shows 8 and 0.5 shows 0, so the clock already
// reads zero during the last half second.
int ChallengeMode::ShownSeconds(float secondsLeft) { return static_cast<int>(std::nearbyint(secondsLeft)); }

void ChallengeMode::StartChallengeMode() {
  GameTracker* watch = tracker.Get();
  const TrackBuilder* builder = trackBuilder.Get();
  const Road* road = builder ? builder->SelectedRoad() : nullptr;
  if (watch) {
    // Cleared first, so that without a selected road the tracker does not keep the one of an
    // earlier attempt.
    watch->thisRoad = nullptr;
    if (road)
      watch->thisRoad = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)]
                            ->levels[static_cast<std::size_t>(builder->selectedRoad)];
  }
  // 2. A full clock in white.
  const int total = challengeTime + (road ? road->challengeTimerExtension : 0);
  if (Text* clock = challengeTimerText.Get()) {
    clock->text = std::to_string(total) + "s";
    clock->color = kWhite;
    clock->gameObject().SetActive(true);
  }
  // 3.
  SetShown(loadSavesButton, false);
  SetShown(awardsDisplay, false);
  SetShown(tryAgainButton, false);
  SetShown(nextButton, false);
  SetShown(challengeAwards, true);
  SetShown(challengeRetryButton, true);
  SetShown(stopSimulationButton, true);
  // 4.
  challengeTimer = 0.0f;
  challengeMode = true;
  forceChallengeComplete = false;
  endDone = false;
  awardsGained = 0;
  // ChallengeTimer leaves at its first check if this is still set from the last attempt, so it is
  // cleared before the routine starts.
  if (watch) watch->levelComplete = false;
  // A clock left from an earlier attempt must end first, or two routines would both add to
  // challengeTimer.
  StopRoutine(timerRoutine);
  if (gameObject().ActiveInHierarchy()) timerRoutine = StartRoutine(ChallengeTimer());
}

Routine ChallengeMode::ChallengeTimer() {
  co_await WaitSeconds(1.0f);
  const GameTracker* watch = tracker.Get();
  const Road* road = watch ? watch->thisRoad.Get() : nullptr;
  // Uses the road that StartChallengeMode gave the tracker: a base of 60 and an extension of 15
  // give 75.
  totalChallengeTime = challengeTime + (road ? road->challengeTimerExtension : 0);
  lastRoundedTime = totalChallengeTime;
  for (;;) {
    co_await EndOfFrame();
    // The handle is read anew after each wait, because the tracker may have gone in the meantime.
    // A completed level ends the clock here, and challengeTimer keeps its value.
    if ((watch = tracker.Get()) && watch->levelComplete) co_return;
    const float total = static_cast<float>(totalChallengeTime);
    if (challengeTimer < total) {
      // Real time: fast-forward makes the run finish sooner on the clock.
      challengeTimer += Time::UnscaledDeltaTime();
      const int shown = ShownSeconds(total - challengeTimer);
      Text* clock = challengeTimerText.Get();
      if (clock) clock->text = std::to_string(shown) + "s";
      if (total - challengeTimer < 10.0f) {
        if (clock) clock->color = challengeWarningColor;
        // One sound for each change of the shown number, not for each frame. The colour changes
        // just under 10 s, but 10 is normally on the clock by then, so the first beep comes with 9
        // and the buzzer with 0.
        if (shown != lastRoundedTime) {
          if (AudioSource* beep = beeper.Get()) {
            if (shown == 0) {
              beep->PlayOneShot(buzzer, kHalfVolume);
            } else {
              beep->Play();
            }
          }
        }
      }
      lastRoundedTime = shown;
      continue;
    }
    // Time is up: the run under way is final, and without one an empty program starts.
    forceChallengeComplete = true;
    SetShown(stopSimulationButton, false);
    // The flag is raised before this call, so the run it starts already counts as the final one.
    if (CarCode* code = carCode.Get(); code && !code->playProgram) code->StartProgram();
    co_return;
  }
}

void ChallengeMode::EndChallenge() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(ChallengeGameEnd());
}

Routine ChallengeMode::ChallengeGameEnd() {
  GameTracker* watch = tracker.Get();
  const bool failed = watch && watch->failed;
  // 1. Awards: 1 for the first finished attempt, 3 for a success unless one is stored already.
  const int before = Prefs().GetInt("Awards");
  int a = before;
  const std::string played = Prefs().GetString("LastPlayedChallenge");
  const bool firstFinish = Prefs().GetString("LastCompletedChallenge") != played;
  if (firstFinish) a = CappedAdd(a, 1);
  const std::string storedTime = Prefs().GetString("ChallengeTime");
  // Judged by the result of the previous ending, so this has to come before StoreChallengeEnd
  // replaces it. From 5 awards, a first finish that succeeds gives 5 + 1 + 3 = 9, a success after
  // a stored DNF gives 5 + 3 = 8, and a first finish that fails gives 6.
  if (!failed && (storedTime == "DNF" || storedTime.empty() || firstFinish)) a = CappedAdd(a, 3);
  // Taken as a difference, so if CappedAdd cuts the total short, only what was really added is
  // reported.
  awardsGained = a - before;

  // 2. The result screen.
  CarCode* code = carCode.Get();
  std::string timeText = "DNF";
  std::string commandText = "DNF";
  if (!failed && watch) {
    commandText = std::to_string(code ? code->carCode.size() : 0);
    timeText = FormatTime(watch->timer);
  }
  // The result of step 3 is stored in the same change as the awards.
  StoreChallengeEnd(a, played, timeText, commandText);
  // Awards and result have been handed to the store by now, before the first wait, so the screen
  // and the reveal below do not change what was earned.
  if (watch) {
    SetShown(watch->runningUI, false);
    // CarCode stays disabled behind the result screen until ChallengeRetryLevel enables it again.
    if (code) code->SetEnabled(false);
    if (MenuSlide* slide = watch->menuSlide.Get()) slide->SlideMenu(true);
    if (const Road* road = watch->thisRoad.Get()) SetText(watch->levelTitle, road->name);
    SetText(watch->commands, commandText);
    SetText(watch->time, timeText);
    SetText(resultHeading, failed ? "DID NOT FINISH" : "CHALLENGE COMPLETE");
    const AudioClipPtr clip = failed ? loseClip : watch->winClip;
    if (AudioSource* sounds = watch->winLoseSounds.Get(); sounds && clip) sounds->PlayOneShot(clip, kHalfVolume);
    SetText(watch->countDown, "0");
  }
  Time::SetTimeScale(1.0f);
  // 3.
  AudioSource* sound = watch ? watch->completeSound.Get() : nullptr;
  // RevealAward raises the pitch from whatever it finds, so each ending starts again from 1: the
  // sounds of a success play at 1, 1.5, 2 and 2.5.
  if (sound) sound->SetPitch(1.0f);

  // 4. The finish award.
  co_await WaitSeconds(0.5f);
  if (sound) sound->Play();
  if (Text* caption = challengeAward1Text.Get()) caption->color = kWhite;
  // The sound was already played above; asking for a raised pitch here would play it a second
  // time.
  RevealAward(challengeAward1, challengePulse1, false);
  co_await WaitSeconds(0.5f);
  // 5-8. A success's three, each a little higher.
  if (!failed) {
    RevealAward(challengeAward2, challengeExtraPulse1, true);
    co_await WaitSeconds(0.2f);
    RevealAward(challengeAward3, challengeExtraPulse2, true);
    co_await WaitSeconds(0.2f);
    RevealAward(challengeAward4, challengePulse2, true);
    if (Text* caption = challengeAward2Text.Get()) caption->color = kWhite;
    co_await WaitSeconds(0.5f);
  }
  // 9.
  if ((watch = tracker.Get())) watch->CheckVehicleUnlocks();
  endDone = true;
}

void ChallengeMode::RevealAward(const Handle<UiImage>& icon, const Handle<PulseUI>& pulse, bool raisePitch) {
  const GameTracker* watch = tracker.Get();
  if (raisePitch && watch)
    if (AudioSource* sound = watch->completeSound.Get()) {
      sound->SetPitch(sound->Pitch() + kPitchStep);
      sound->Play();
    }
  if (UiImage* image = icon.Get())
    if (const LevelSelect* selection = levelSelect.Get()) image->color = selection->awardColor;
  if (PulseUI* p = pulse.Get()) p->PulseItems();
}

void ChallengeMode::RetryChallenge() {
  // Asked for before WaitForAd starts, because that routine looks at showingAd at once and would
  // otherwise take the advert for finished.
  if (Ads* adverts = ads.Get()) adverts->ShowRewardedVideo();
  if (gameObject().ActiveInHierarchy()) StartRoutine(WaitForAd());
}

Routine ChallengeMode::WaitForAd() {
  for (;;) {
    const Ads* adverts = ads.Get();
    if (!adverts || !adverts->showingAd) break;
    co_await NextFrame();
  }
  // Only a completed (or missing) advert pays for the retry; a skipped one leaves things be.
  const Ads* adverts = ads.Get();
  if (!adverts || adverts->rewardAdComplete) ChallengeRetryLevel();
}

void ChallengeMode::ChallengeRetryLevel() {
  CarCode* code = carCode.Get();
  if (code) code->challengeMode = true;
  if (GameTracker* watch = tracker.Get()) {
    SetShown(watch->newTime, false);
    SetShown(watch->newCommands, false);
    if (MenuSlide* slide = watch->menuSlide.Get()) slide->SlideMenu(false);
  }
  if (code) {
    code->SetEnabled(true);
    // The run is stopped before its commands are removed, because a running program reads carCode
    // by index.
    code->StopProgram();
    code->ClearProgram();
  }
  StartChallengeMode();
}

// Marks where writing ended and the run began: with a 60 s clock showing 22, about 38 is noted.
void ChallengeMode::RunStarted() { challengeStartTime = challengeTimer; }

// The fields totalChallengeTime, lastRoundedTime, awardsGained, endDone and timerRoutine are not
// visited; StartChallengeMode and the clock routine it launches set them anew.
void ChallengeMode::VisitFields(FieldVisitor& v) {
  Field(v, "tracker", tracker);
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "levelSelect", levelSelect);
  Field(v, "ads", ads);
  Field(v, "challengeTime", challengeTime);
  Field(v, "challengeMode", challengeMode);
  Field(v, "forceChallengeComplete", forceChallengeComplete);
  Field(v, "challengeTimer", challengeTimer);
  Field(v, "challengeTimerText", challengeTimerText);
  Field(v, "challengeWarningColor", challengeWarningColor);
  Field(v, "beeper", beeper);
  // The clips are shared, never-changing data.
  Field(v, "stopSimulationButton", stopSimulationButton);
  Field(v, "loadSavesButton", loadSavesButton);
  Field(v, "awardsDisplay", awardsDisplay);
  Field(v, "challengeAwards", challengeAwards);
  Field(v, "tryAgainButton", tryAgainButton);
  Field(v, "challengeRetryButton", challengeRetryButton);
  Field(v, "nextButton", nextButton);
  Field(v, "challengeAward1", challengeAward1);
  Field(v, "challengeAward2", challengeAward2);
  Field(v, "challengeAward3", challengeAward3);
  Field(v, "challengeAward4", challengeAward4);
  Field(v, "challengeAward1Text", challengeAward1Text);
  Field(v, "challengeAward2Text", challengeAward2Text);
  Field(v, "challengePulse1", challengePulse1);
  Field(v, "challengePulse2", challengePulse2);
  Field(v, "challengeExtraPulse1", challengeExtraPulse1);
  Field(v, "challengeExtraPulse2", challengeExtraPulse2);
  Field(v, "resultHeading", resultHeading);
  Field(v, "challengeStartTime", challengeStartTime);
}

void ChallengeMode::UseDefaultSounds() {
  if (!buzzer) buzzer = SynthBuzzer();
  if (!loseClip) loseClip = SynthLoseFigure();
  // The beep needs its clip on the source, since the clock calls Play without naming one; the
  // buzzer is handed to PlayOneShot instead.
  if (AudioSource* beep = beeper.Get(); beep && !beep->clip) beep->clip = SynthClockBeep();
}

// --- The clock's sounds -------------------------------------------------------------------

namespace {

// Tones one after another: frequency, seconds, level; a square-ish timbre for the buzzer.
struct Tone {
  float hz;
  float seconds;
  float level;
};

AudioClipPtr RenderTones(std::string name, const std::vector<Tone>& tones, bool buzz) {
  std::vector<float> samples;
  for (const Tone& tone : tones) {
    const auto count = static_cast<std::size_t>(tone.seconds * kSynthSampleRate);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kSynthSampleRate;
      // A quick rise and a fade to the end of the tone, so nothing clicks.
      const double envelope = std::min({1.0, t / 0.005, (tone.seconds - t) / 0.03});
      const double phase = 2.0 * std::numbers::pi * tone.hz * t;
      double s = std::sin(phase);
      // The weights add up to 1.1, so at the buzzer's level of 0.8 no sample can exceed 0.88.
      if (buzz) s = 0.6 * s + 0.3 * std::sin(3.0 * phase) + 0.2 * std::sin(5.0 * phase);
      samples.push_back(static_cast<float>(tone.level * std::max(envelope, 0.0) * s));
    }
  }
  return AudioClip::Create(std::move(name), kSynthSampleRate, std::move(samples));
}

}  // namespace

AudioClipPtr SynthClockBeep() { return RenderTones("ClockBeep", {{1760.0f, 0.12f, 0.7f}}, false); }

AudioClipPtr SynthBuzzer() { return RenderTones("Buzzer", {{110.0f, 0.6f, 0.8f}}, true); }

AudioClipPtr SynthLoseFigure() {
  // Each tone has its own rise and fade, so the jumps between pitches fall where the sound is near
  // silence.
  return RenderTones("LoseFigure", {{392.0f, 0.2f, 0.7f}, {349.2f, 0.2f, 0.7f}, {293.7f, 0.4f, 0.7f}}, false);
}

}  // namespace voltrix
