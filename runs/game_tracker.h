#pragma once
// The run tracker of the level screen: the run judge (runs/run_judge.h), which decides each run,
// with what the player sees and earns of it. It shows the live run time, the goal count and the
// hold count-down, colours the finish zone by how full it is, puts up the failure banner, and at
// success opens the result screen, grants the awards and reveals each new one with its sound,
// colours and pulse.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/mesh/mesh.h"
#include "platform/render/material.h"
#include "runs/run_judge.h"

namespace voltrix {

class AudioSource;
class CarCode;
class CamFollow;
class ChallengeMode;
class LevelPack;
class LevelSelect;
class MenuSlide;
class PulseUI;
class Road;
class RunControls;
class SceneCreator;
class Text;
class TrackBuilder;
class UiImage;
class VehicleController2;

/// Watches the runs of the level screen. The judge's fields (`trackBuilder`, `stillFailTime`,
/// `failedMessageTime`, `levelComplete`, `lastSetTime`, `failed`, `thisRoad`, `timer`,
/// `simScene`, `failureReason`) are its own.
class GameTracker final : public RunJudge {
 public:
  VOLTRIX_COMPONENT(GameTracker)
  GameTracker();
  GameTracker(const GameTracker&) = default;

  /// The program runner.
  Handle<CarCode> carCode;
  Handle<SceneCreator> sceneCreator;
  /// Finish-zone colours by fill level (index 0 empty to 4 full); the last entry is the idle
  /// colour. At least five entries when `finishZoneMat` is set.
  std::vector<glm::vec4> finishZoneColors;
  /// The finish zone's material, recoloured during a run.
  MaterialPtr finishZoneMat;
  /// Live run time.
  Handle<Text> timeDisplay;
  /// Goal objects inside the finish zone over their total ("3/4").
  Handle<Text> wheelsInBox;
  /// Hold count-down.
  Handle<Text> countDown;
  /// Failure banner and its reason line.
  Handle<GameObject> failedMessage;
  Handle<Text> failedReason;
  /// The run camera.
  Handle<CamFollow> camFollow;
  /// Result screen: road name, run time, command count.
  Handle<Text> levelTitle;
  Handle<Text> time;
  Handle<Text> commands;
  /// Result screen: badges for a new best time and a new least command count.
  Handle<GameObject> newTime;
  Handle<GameObject> newCommands;
  /// The sliding result screen.
  Handle<MenuSlide> menuSlide;
  /// Controls shown while a program runs.
  Handle<GameObject> runningUI;
  /// The level selection, whose goal lines, award icons and `awardColor` the result screen
  /// copies; its lines and icons of a newly earned award are lit with the result screen's.
  Handle<LevelSelect> levelSelect;
  /// Result screen goal lines: completion, time goal, command goal.
  Handle<Text> completeGoal;
  Handle<Text> timeGoal;
  Handle<Text> commandGoal;
  /// Result screen award icons: completion, time goal, command goal.
  Handle<UiImage> award1;
  Handle<UiImage> award2;
  Handle<UiImage> award3;
  /// Plays each award reveal; its pitch rises by half after the time and command reveals.
  Handle<AudioSource> completeSound;
  /// Plays the win and new-vehicle clips, as one-shots at half volume.
  Handle<AudioSource> winLoseSounds;
  /// The finished run's clip, and the new vehicle's, which waits for the first to end.
  AudioClipPtr winClip;
  AudioClipPtr newCarClip;
  /// Pulses of the three award icons as they are revealed.
  Handle<PulseUI> pulseComplete;
  Handle<PulseUI> pulseTime;
  Handle<PulseUI> pulseCommands;
  /// Panel announcing a newly unlocked vehicle.
  Handle<MenuSlide> unlockDisplay;
  /// Holds the vehicle catalogue.
  Handle<VehicleController2> vehicleController;
  /// Award thresholds of award-unlocked vehicles, and their vehicle numbers (same order).
  std::vector<int> vehicleAwardUnlocks;
  std::vector<int> vehiclesToUnlock;
  /// Packs whose completion rewards a vehicle.
  std::vector<Handle<LevelPack>> packUnlocks;
  /// Result screen button to the next road; hidden while the awards are revealed.
  Handle<GameObject> nextButton;
  /// The run's speed controls, told as each run starts and after each of its steps.
  Handle<RunControls> runControls;
  /// The challenge side: its ending replaces the award step while a challenge is played.
  Handle<ChallengeMode> challenge;
  /// A multiplayer race is played: its ending ("MultiplayerEnd" of `multiplayerHandler`)
  /// follows the result screen instead of the award step.
  bool multiplayer = false;
  Handle<Component> multiplayerHandler;

  // --- A multiplayer race: its clock and its result lines. ------------------------------------
  /// The opponent's total (writing plus running), seconds, and name.
  float theirTime = 0.0f;
  std::string theirName;
  /// The race clock: seconds of game time since the race started, writing and running alike,
  /// through any number of failed runs; and where it stood when the current run started.
  float challengeTimer = 0.0f;
  float challengeStartTime = 0.0f;
  /// The race clock's label ("12s"), shown while a race is on.
  Handle<Text> challengeTimerText;
  /// Hidden while a race is on: the saved solutions, the road awards of the result screen and
  /// its retry (`nextButton` too).
  Handle<GameObject> loadSavesButton;
  Handle<GameObject> awardsDisplay;
  Handle<GameObject> tryAgainButton;
  /// The race's result panel on the result screen, and its lines.
  Handle<GameObject> multiplayerEndStuff;
  Handle<Text> resultText;
  Handle<Text> yourNameText;
  Handle<Text> yourTimeText;
  Handle<Text> theirNameText;
  Handle<Text> theirTimeText;
  /// The race's award: its caption, icon and pulses.
  Handle<Text> multiRewardText;
  Handle<UiImage> multiAward;
  Handle<PulseUI> multiRewardPulse;
  Handle<PulseUI> winPulse;
  glm::vec4 winColor{0.35f, 0.95f, 0.45f, 1.0f};
  glm::vec4 lostColor{1.0f, 0.35f, 0.3f, 1.0f};
  /// The clip of a lost race.
  AudioClipPtr loseClip;

  /// A race starts against `timeToBeat` seconds of the opponent named `userName`: the clock
  /// from 0, the race's result panel instead of the road's awards and buttons.
  void StartMultiplayerMode(float timeToBeat, const std::string& userName);
  /// The race clock, once per frame until the goal is met.
  Routine MultiplayerTimer();
  /// The race is left (finished or not): the clock goes, the result screen is the road's again
  /// and runs are judged as ordinary runs.
  void EndMultiplayerMode();
  /// The race total of the latest run: the clock when it started plus its run time.
  float RaceTotal() const { return challengeStartTime + timer; }

  /// What the latest run earned, for the result screen and for tools that report a run. Reset
  /// by each watch; valid once `awardStepDone` is set.
  bool completeAward = false;
  bool timeAward = false;
  bool commandAward = false;
  /// The run set a new best time / least command count.
  bool newBestTime = false;
  bool newBestCommands = false;
  /// Vehicle numbers announced as unlocked by the latest award step, in announcement order.
  std::vector<int> unlockedVehicles;
  /// The award step of the latest successful run has finished (reveals included).
  bool awardStepDone = false;
  /// Why the latest run's verdict or unlocks could not be saved (the store's sentence); empty
  /// when they were. The run's result stands on screen either way.
  std::string saveError;

  /// Fills the award-unlock lists from the vehicle catalogue.
  void Start() override;
  /// Announces every vehicle whose award threshold or pack reward the store now reaches.
  void CheckVehicleUnlocks();
  /// Waits as long as `winClip` lasts (seconds of game time), then plays `clip` once on
  /// `winLoseSounds` at half volume.
  Routine PlaySoundAfter(AudioClipPtr clip);
  /// Gives every clip the scene left unset its synthesised default: `winClip`, `newCarClip`,
  /// `loseClip` and the clip of `completeSound`.
  void UseDefaultSounds();

  /// Colour index of the finish zone for `count` of `total` goal objects done: the fill
  /// fraction × 4, rounded half to even.
  static int FillColorIndex(int count, int total);

  void VisitFields(FieldVisitor& v) override;

  /// Seconds of the pause before, between and after the award reveals (game time).
  static constexpr float kRevealPause = 0.5f;
  /// Volume scale of the win and new-vehicle clips.
  static constexpr float kWinVolume = 0.5f;
  /// Pitch added to `completeSound` by the time and command reveals.
  static constexpr float kRevealPitchStep = 0.5f;

 protected:
  ProgramRunner* Runner() const override;
  void OnWatchStarted() override;
  void OnPass(const JudgePass& pass) override;
  void OnFailureRaised(const std::string& reason) override;
  void OnTargetEscaped() override;
  void OnFailureCleared() override;
  void OnSuccess() override;
  void OnWatchStopped() override;
  bool TakeFailedEnd() override;

 private:
  RoutineHandle raceClock;
  void ShowResultScreen(const CarCode& runner, const Road& road);
  Routine AwardStep();
  // The unlock check's reads and writes, inside the change CheckVehicleUnlocks opens.
  void CheckVehicleUnlocksIn();
  void CopyLevelSelection();
  // One reveal of award 0 (completion), 1 (time) or 2 (commands): its sound, its line and icon
  // lit here and on the level selection, its pulse.
  void RevealAward(int award);
};

/// A short rising jingle for a finished run (about 0.9 s).
AudioClipPtr SynthWinJingle();
/// A fanfare for a newly unlocked vehicle (about 1.2 s).
AudioClipPtr SynthNewCarFanfare();
/// A bright bell "ding" for one award reveal (about 0.45 s).
AudioClipPtr SynthAwardDing();

}  // namespace voltrix
