#pragma once
// The run tracker: watches each run of the player's program from its start to its end, after
// every simulation step. It shows the live run time and fails a run whose car has stood still
// too long; failing ends the run through the runner.
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace voltrix {

class CarCode;
class CamFollow;
class SceneCreator;
class Text;
class TrackBuilder;

/// Watches the runs of the level screen.
class GameTracker final : public Component {
 public:
  VOLTRIX_COMPONENT(GameTracker)
  GameTracker();
  GameTracker(const GameTracker&) = default;

  /// The program runner.
  Handle<CarCode> carCode;
  Handle<TrackBuilder> trackBuilder;
  Handle<SceneCreator> sceneCreator;
  /// Live run time.
  Handle<Text> timeDisplay;
  /// Hold count-down.
  Handle<Text> countDown;
  /// Failure banner and its reason line.
  Handle<GameObject> failedMessage;
  /// Seconds the vehicle may stand still, in total, before the run fails.
  float stillFailTime = 0.0f;
  /// Seconds between the failure banner and the end of the run (game time).
  float failedMessageTime = 0.0f;
  Handle<Text> failedReason;
  /// The run camera.
  Handle<CamFollow> camFollow;
  /// The goal is met.
  bool levelComplete = false;
  /// Time scale last chosen on the slider.
  float lastSetTime = 1.0f;
  /// The run has failed (the banner is up).
  bool failed = false;
  /// Run time, seconds, copied from the runner every step.
  float timer = 0.0f;
  /// The simulation scene of the current run; set by the runner before StartGame.
  Handle<Scene> simScene;

  /// Starts watching a run; the runner calls it once the car is spawned and the run plays.
  void StartGame();
  /// The watch: a pass after the set-up, then one after every simulation step.
  Routine TrackGame();
  /// Ends a failed run (scheduled by name after `failedMessageTime`).
  void Failed();
  /// Hides the failure banner and cancels a scheduled `Failed`.
  void CancelFail();

  void VisitFields(FieldVisitor& v) override;

 private:
  void RaiseFailure(const std::string& reason);
  /// Seconds the vehicle has spent nearly at rest during this run.
  float stillTimer = 0.0f;
};

}  // namespace voltrix
