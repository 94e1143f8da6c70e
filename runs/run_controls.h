#pragma once
// The controls of the run and result screens beside the editor: the run's speed (a slider in
// tenths, and the automatic fast-forward that replays a changed program's unchanged beginning at
// 3.5 times speed and drops to normal speed where the first changed command starts), pausing a
// run and stepping it one fixed step at a time, retrying the road, going on to the next road
// (or, after a pack's last road, to the pack selection), and sharing the result.
//
// Pausing stops the fixed steps and nothing else: the run then goes on from exactly where it
// stood, so a paused or stepped run drives bit for bit as one left running.
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/widgets/event.h"

namespace voltrix {

class Ads;
class Button;
class CarCode;
class GameTracker;
class LevelSelect;
class MenuSlide;
class SceneCreator;
class SharingSystem;
class Slider;
class Text;
class TrackBuilder;

/// Run speed, pause, retry, next road and sharing.
class RunControls final : public Component {
 public:
  VOLTRIX_COMPONENT(RunControls)
  RunControls() = default;
  RunControls(const RunControls&) = default;

  /// The run tracker: its `lastSetTime`, the road played and its time.
  Handle<GameTracker> tracker;
  Handle<CarCode> carCode;
  Handle<TrackBuilder> trackBuilder;
  Handle<SceneCreator> sceneCreator;
  /// The result screen, the level selection and the pack selection.
  Handle<MenuSlide> menuSlide;
  Handle<MenuSlide> levelSelectSlide;
  Handle<MenuSlide> levelPackSlide;
  Handle<LevelSelect> levelSelect;
  /// Result screen badges of a new best time and a new least command count.
  Handle<GameObject> newTime;
  Handle<GameObject> newCommands;
  /// The announcement of a newly unlocked vehicle, which leaves with the result screen.
  Handle<MenuSlide> unlockDisplay;
  Handle<Ads> ads;
  Handle<SharingSystem> sharing;
  /// Run time at which the first command changed since the last run starts, seconds.
  float newCommandTime = 0.0f;
  /// Automatic fast-forward is on.
  bool autoFF = false;
  /// Tick of the fast-forward toggle.
  Handle<GameObject> ffCheck;
  /// The speed slider; its value is the time scale × 10.
  Handle<Slider> timeSlider;
  /// The speed in force beside the slider ("Speed ×1.5", "Paused").
  Handle<Text> timeScaleLabel;
  /// The pause control's caption ("Pause" or "Resume").
  Handle<Text> pauseLabel;
  /// The single-step control, offered while a run is paused.
  Handle<Button> stepButton;
  /// The way on from a finished road when the scene's menus take the player there: raised by
  /// PlayNextLevel with true after the pack's last road (the pack selection is due) and false
  /// before it (the next road). Without listeners PlayNextLevel goes on through the slides.
  Event<bool> nextRoad;

  /// The time scale of automatic fast-forward.
  static constexpr float kFastForward = 3.5f;
  /// The slider's range, in tenths of normal speed.
  static constexpr float kSliderMin = 1.0f;
  static constexpr float kSliderMax = 40.0f;

  /// Flips automatic fast-forward.
  void ToggleFF();
  /// Prepares automatic fast-forward for a run (the tracker calls it as each run starts).
  void SetFFInfo();
  /// Normal speed.
  void ResetTimeScale();
  /// The speed from the slider, kept for the next runs.
  void ChangeTimeScale(Slider& slider);
  /// Automatic fast-forward off; the speed stays as it is.
  void CancelFF();
  /// After every simulation step of a run: fast-forward ends where the first changed command
  /// starts.
  void CheckFastForwardEnd(float runTime);

  /// Pauses the run or lets it go on. Only a run that plays pauses; the pause ends by itself
  /// when the run does, or when something else sets the speed (a stop, the result screen).
  void TogglePause();
  void Pause();
  void Resume();
  bool Paused() const { return paused; }
  /// While paused: one fixed step of the run, in the next frame.
  void StepOnce();
  /// The speed in force, paused or not.
  float TimeScale() const;

  void RetryLevel();
  /// Back to the editor on the same road.
  void PlayAgain();
  /// On to the next road, or after the pack's last road to the pack selection.
  void PlayNextLevel();
  /// Leaves the run and the result screen for the next road.
  void ResetMenu();
  /// Shares the finished run's result.
  void ShareScore();
  /// The sentence ShareScore shares, before the store address.
  std::string ScoreText() const;

  /// The speed's caption as it reads for `scale` ("Speed ×1.5").
  static std::string SpeedText(float scale);

  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void SetTimeScale(float scale);
  void ShowSlider(float scale);
  void ShowPause();
  bool RunPlaying() const;
  bool paused = false;
  float pausedScale = 1.0f;
};

}  // namespace voltrix
