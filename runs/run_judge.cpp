/*
 * Decides how one program run ends. A coroutine first gathers the finish zone, the goal objects
 * and the hold time, then judges once per fixed step until the goal is held, the car has stood
 * still too long or the runner stops playing. Failures pass through one helper, which records the
 * reason and schedules the end by operation name, so a success can still cancel it. Verdict can be
 * asked at any time, since it derives the outcome from the flags left by the watch and from
 * whether the runner still plays.
 */
#include "runs/run_judge.h"

#include <cmath>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "runs/program_runner.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// Speed under which the car counts as standing still, units per second.
constexpr float kStillSpeed = 0.05f;

// A null scene matches nothing, so without a simulation scene neither zones nor goal objects are
// picked up.
bool InScene(const GameObject& o, const Scene* scene) { return scene && o.GetScene() == scene; }

// A goal object that escapes or outlives the player's car freezes where it is.
void Freeze(GameObject& target) {
  // The rigid body is looked up on the parent, not on the goal object itself; without a parent or
  // a body there, nothing changes.
  if (Transform* parent = target.transform().Parent())
    if (RigidBody* rigid = parent->gameObject().GetComponent<RigidBody>()) rigid->isKinematic = true;
}

}  // namespace

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Running: return "running";
    case RunOutcome::Complete: return "complete";
    case RunOutcome::Failed: return "failed";
    case RunOutcome::Stopped: return "stopped";
  }
  return "running";
}

RunJudge::RunJudge() {
  // RaiseFailure and CancelFail refer to this operation by the same string, so the three spellings
  // must stay equal.
  DefineOperation("Failed", &RunJudge::Failed);
  DefineOperation("CancelFail", &RunJudge::CancelFail);
}

ProgramRunner* RunJudge::Runner() const { return runner.Get(); }

void RunJudge::StartGame() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(TrackGame());
}

void RunJudge::RaiseFailure(const std::string& reason) {
  failureReason = reason;
  failed = true;
  OnFailureRaised(reason);
  Invoke("Failed", failedMessageTime);
}

Routine RunJudge::TrackGame() {
  co_await EndOfFrame();

  // Set-up: the finish zone and the goal objects of this run's scene.
  Scene* scene = simScene.Get();
  // Stays a zero-size box at the origin if no zone is found; with several zones in the scene, the
  // last one found wins.
  finishBounds = Bounds::FromCenterSize(glm::vec3(0.0f), glm::vec3(0.0f));
  for (GameObject* zone : FindGameObjectsWithTag("FinishZone")) {
    if (!InScene(*zone, scene)) continue;
    const MeshRenderer* mesh = zone->GetComponent<MeshRenderer>();
    finishBounds = mesh ? mesh->WorldBounds() : Bounds::FromCenterSize(zone->transform().Position(), glm::vec3(0.0f));
  }
  const TrackBuilder* builder = trackBuilder.Get();
  thisRoad = nullptr;
  if (builder && builder->SelectedRoad())
    thisRoad = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)]
                   ->levels[static_cast<std::size_t>(builder->selectedRoad)];
  const LevelGoal* goal = builder ? builder->SelectedGoal() : nullptr;
  const int goalKind = thisRoad ? thisRoad->levelGoal : 0;
  targets.clear();
  if (goal) {
    for (GameObject* o : FindGameObjectsWithTag(goal->targetTag))
      if (InScene(*o, scene)) targets.emplace_back(o);
  }
  const float stopTime = goal ? goal->stopTime : 0.0f;
  stoppedTime = stopTime;
  failed = false;
  timer = 0.0f;
  stillTimer = 0.0f;
  levelComplete = false;
  takedownFailPending = false;
  failureReason.clear();
  watched = true;
  frozen = false;
  OnWatchStarted();
  const int total = static_cast<int>(targets.size());

  for (;;) {
    ProgramRunner* run = Runner();
    if (!run || !run->playProgram) break;
    // Set by the previous pass, so a success takes effect one step after the hold runs out, and
    // that deciding pass has already reached OnPass.
    if (levelComplete) {
      // Success: a failure raised earlier whose end has not come yet is dropped, and the
      // runner is switched off, which stops its steps: the scene freezes as it is.
      CancelFail();
      run->SetEnabled(false);
      frozen = true;
      OnSuccess();
      co_return;
    }

    // 1. Stillness adds up over the whole run; it need not be continuous.
    const VehicleController2* car = Live(run->controller);
    const RigidBody* body = car ? car->thisRigid.Get() : nullptr;
    // Spells add up: with a limit of 5, standing 3 s, driving, then standing a little over 2 s
    // more fails the run. This failure ends the watch at once, while those raised by the goal
    // modes let it go on.
    if (body && glm::length(body->Velocity()) < kStillSpeed) {
      stillTimer += Time::DeltaTime();
      if (stillTimer > stillFailTime && !failed) {
        RaiseFailure("Failed To Complete Level");
        co_return;
      }
    }

    // 2. Goal objects done, by goal kind.
    JudgePass pass;
    pass.total = total;
    // A kind without a case here leaves `done` at 0, so the road cannot complete.
    switch (static_cast<Road::Goal>(goalKind)) {
      case Road::Goal::Standard:
      case Road::Goal::Goal:
      case Road::Goal::Deliver: pass.done = StandardMode(targets, finishBounds); break;
      case Road::Goal::Destroy: pass.done = DestroyMode(targets); break;
      case Road::Goal::Takedown:
        pass.done = targets.empty() ? 0 : TakedownMode(targets[0], finishBounds);
        break;
    }

    // 5-6. The hold: every goal object done for `stopTime` without a break.
    pass.allDone = total > 0 && pass.done == total;
    if (pass.allDone) {
      // With a stop time of 0.05 and a step of 0.02 the rest goes 0.03, 0.01, -0.01, completing on
      // the third pass. A stop time of 0 completes on the first pass with everything done.
      stoppedTime -= run->fixedTimestep;
      if (stoppedTime < 0.0f) levelComplete = true;
    } else {
      stoppedTime = stopTime;
    }
    pass.holding = stopTime > stoppedTime;
    pass.stoppedTime = stoppedTime;

    // 8. The run time.
    timer = run->timer;
    OnPass(pass);
    co_await NextFixedStep();
  }
  OnWatchStopped();
}

int RunJudge::StandardMode(const std::vector<Handle<GameObject>>& goalObjects, const Bounds& zone) {
  int count = 0;
  for (const Handle<GameObject>& target : goalObjects) {
    const GameObject* o = Live(target);
    // The `failed` test keeps a lost object from raising again, and rescheduling the end, on every
    // later step.
    if (!failed && (!o || o->tag == "Remains")) RaiseFailure("Target Destroyed");
    if (o && zone.Contains(o->transform().Position())) ++count;
  }
  return count;
}

int RunJudge::DestroyMode(const std::vector<Handle<GameObject>>& goalObjects) {
  int count = 0;
  for (const Handle<GameObject>& target : goalObjects) {
    const GameObject* o = Live(target);
    if (!o || !o->ActiveInHierarchy()) ++count;
  }
  return count;
}

int RunJudge::TakedownMode(const Handle<GameObject>& target, const Bounds& zone) {
  GameObject* o = Live(target);
  if (!o) return 1;
  const ProgramRunner* run = Runner();
  // The pending flag allows one delayed check at a time; without it each step during the wait
  // would start another.
  if (!failed && run && !Live(run->controller) && !takedownFailPending) {
    takedownFailPending = true;
    StartRoutine(TakeDownFail(target));
  }
  if (zone.Contains(o->transform().Position())) {
    Freeze(*o);
    OnTargetEscaped();
    if (!failed) RaiseFailure("Target Escaped!");
  }
  return 0;
}

Routine RunJudge::TakeDownFail(Handle<GameObject> target) {
  // The target is resolved only after the wait, so one destroyed within that second prevents this
  // failure.
  co_await WaitSeconds(1.0f);
  takedownFailPending = false;
  GameObject* o = Live(target);
  if (failed || !o) co_return;
  Freeze(*o);
  RaiseFailure("Vehicle Destroyed");
}

void RunJudge::Failed() {
  OnFailureCleared();
  if (TakeFailedEnd()) return;
  if (ProgramRunner* run = Runner(); run && run->playProgram) run->StopProgram();
}

void RunJudge::CancelFail() {
  OnFailureCleared();
  CancelInvoke("Failed");
}

RunVerdict RunJudge::Verdict() const {
  RunVerdict verdict;
  const ProgramRunner* run = Runner();
  const bool playing = run && run->playProgram;
  // Success is tested first because `failed` keeps its value when a success overrides a failure. A
  // raised failure still reads as running while the program plays.
  if (frozen) verdict.outcome = RunOutcome::Complete;
  else if (failed && !playing) verdict.outcome = RunOutcome::Failed;
  else if (watched && !playing) verdict.outcome = RunOutcome::Stopped;
  if (verdict.outcome == RunOutcome::Failed) verdict.failure = failureReason;
  verdict.time = timer;
  // Rounding absorbs float error in the timer: 1.499999 s at 0.02 s per step gives 75 steps, where
  // truncation would give 74. A zero timestep leaves the count at 0.
  if (run && run->fixedTimestep > 0.0f)
    verdict.steps = static_cast<int>(std::lround(static_cast<double>(timer) / run->fixedTimestep));
  verdict.commands = run ? static_cast<int>(run->carCode.size()) : 0;
  return verdict;
}

void RunJudge::VisitFields(FieldVisitor& v) {
  // The hold, the targets, the zone and the private flags are not visited; TrackGame sets them
  // afresh for each run.
  Field(v, "runner", runner);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "stillFailTime", stillFailTime);
  Field(v, "failedMessageTime", failedMessageTime);
  Field(v, "levelComplete", levelComplete);
  Field(v, "lastSetTime", lastSetTime);
  Field(v, "failed", failed);
  Field(v, "thisRoad", thisRoad);
  Field(v, "timer", timer);
  Field(v, "simScene", simScene);
}

}  // namespace voltrix
