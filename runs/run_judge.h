#pragma once
// The judge half of the run core: watches a run after every simulation step and decides it. It
// counts the goal objects that are done by the road's goal kind, runs the hold that completes
// the road, adds up the time the car stands still, raises the failures (standing still too
// long, a goal object destroyed, the getaway car escaping, the player's car destroyed), ends a
// failed run after `failedMessageTime` unless a success comes first, and freezes the run at
// success. The outcome is its verdict.
//
// It holds no widget, sound or store: the level screen's run tracker (GameTracker) is this
// judge with its displays, result screen and award step, and hears what happens through the
// hooks below. On its own it judges runs for the tools, the tests and the server's checks.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/mesh/mesh.h"

namespace voltrix {

class ProgramRunner;
class Road;
class TrackBuilder;

/// How a run stands.
enum class RunOutcome {
  /// Not decided yet (or not started).
  Running,
  /// The goal was met and held: the run is frozen where it ended.
  Complete,
  /// A failure was raised and the run ended on it.
  Failed,
  /// The run was stopped before it was decided.
  Stopped,
};

/// The text of an outcome: "running", "complete", "failed" or "stopped".
const char* OutcomeName(RunOutcome outcome);

/// What a run came to.
struct RunVerdict {
  RunOutcome outcome = RunOutcome::Running;
  /// The reason of the failure, as the banner shows it; empty unless failed.
  std::string failure;
  /// The run time, seconds of simulated time, and the simulation steps it took.
  float time = 0.0f;
  int steps = 0;
  /// Commands in the program that ran.
  int commands = 0;
};

/// One pass of the watch, as the displays show it.
struct JudgePass {
  /// Goal objects done, of all of them.
  int done = 0;
  int total = 0;
  /// Every goal object is done (the hold counts down).
  bool allDone = false;
  /// The hold has begun and `stoppedTime` seconds of it remain (may be below 0 at the end).
  bool holding = false;
  float stoppedTime = 0.0f;
};

/// Judges the runs of one runner.
class RunJudge : public Component {
 public:
  VOLTRIX_COMPONENT(RunJudge)
  RunJudge();
  RunJudge(const RunJudge&) = default;

  /// The runner of the runs judged (the level screen's view names it `carCode`).
  Handle<ProgramRunner> runner;
  /// The road catalogue and the current selection.
  Handle<TrackBuilder> trackBuilder;
  /// Seconds the vehicle may stand still, in total, before the run fails.
  float stillFailTime = 0.0f;
  /// Seconds between a failure and the end of the run (game time).
  float failedMessageTime = 0.0f;
  /// The goal is met.
  bool levelComplete = false;
  /// Time scale the runs play at (the one last chosen on the slider).
  float lastSetTime = 1.0f;
  /// The run has failed (the banner is up); a success can still come before the run ends.
  bool failed = false;
  /// The road being played.
  Handle<Road> thisRoad;
  /// Run time, seconds, copied from the runner every step.
  float timer = 0.0f;
  /// The simulation scene of the current run; set by the runner before StartGame.
  Handle<Scene> simScene;
  /// The reason of the latest failure raised, or empty.
  std::string failureReason;
  /// The goal objects of the current run and the finish zone's world bounds.
  std::vector<Handle<GameObject>> targets;
  Bounds finishBounds;

  /// Starts watching a run; the runner calls it once the car is spawned and the run plays.
  void StartGame();
  /// The watch: a pass after the set-up, then one after every simulation step.
  Routine TrackGame();
  /// Goal objects counted done by the finish-zone kinds: those still present inside the zone.
  /// Raises "Target Destroyed" when one has been destroyed or has become remains.
  int StandardMode(const std::vector<Handle<GameObject>>& goalObjects, const Bounds& zone);
  /// Goal objects destroyed or inactive; never fails the run.
  int DestroyMode(const std::vector<Handle<GameObject>>& goalObjects);
  /// 1 once the getaway car is gone; fails the run when it reaches the zone.
  int TakedownMode(const Handle<GameObject>& target, const Bounds& zone);
  /// One second after the player's car was destroyed: fails the run if the target remains.
  Routine TakeDownFail(Handle<GameObject> target);
  /// Ends a failed run (scheduled by name after `failedMessageTime`).
  void Failed();
  /// Drops the failure shown and cancels a scheduled `Failed`; `failed` keeps its value.
  void CancelFail();
  /// How the latest run stands.
  RunVerdict Verdict() const;

  void VisitFields(FieldVisitor& v) override;

 protected:
  /// The runner judged; the level screen's tracker reaches it through its own field.
  virtual ProgramRunner* Runner() const;

  // --- What the views hear. -------------------------------------------------------------------
  /// The set-up of a watch is done (goal objects and zone found, counters reset).
  virtual void OnWatchStarted() {}
  /// A pass has judged the latest step.
  virtual void OnPass(const JudgePass& /*pass*/) {}
  /// A failure is raised with this reason (its end is scheduled).
  virtual void OnFailureRaised(const std::string& /*reason*/) {}
  /// The getaway car has reached the zone (also after the run has failed otherwise).
  virtual void OnTargetEscaped() {}
  /// The failure shown is dropped: the run ends on it, or a success or a stop cancels it.
  virtual void OnFailureCleared() {}
  /// The goal is met and held: the runner is frozen. The watch ends after this.
  virtual void OnSuccess() {}
  /// The program stopped before the run was decided. The watch ends after this.
  virtual void OnWatchStopped() {}
  /// A failed run's end comes: true when the view ends the run itself (a challenge whose clock
  /// ran out makes it the challenge's result), which leaves the runner as it is.
  virtual bool TakeFailedEnd() { return false; }

 private:
  void RaiseFailure(const std::string& reason);
  /// Seconds the vehicle has spent nearly at rest during this run.
  float stillTimer = 0.0f;
  /// Remaining hold time, seconds.
  float stoppedTime = 0.0f;
  bool takedownFailPending = false;
  /// A watch has begun since the judge was made.
  bool watched = false;
  /// The latest run was frozen at its success.
  bool frozen = false;
};

}  // namespace voltrix
