/*
 * Plays one program on one road without any view and hands back the judge's verdict. Road, vehicle
 * and timing are checked first, and a bad value returns early with `ran` still false. Then a local
 * store and engine are set up, the run is composed and given two frames, the road is chosen, the
 * program is set and started, and frames are driven until a decision or the time limit.
 */
#include "runs/core_run.h"

#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "runs/run_composition.h"

namespace voltrix {

CoreRunResult RunWithCore(const GameContent& content, const CoreRunInput& input) {
  CoreRunResult result;
  if (input.pack < 0 || input.pack >= static_cast<int>(content.packs.size())) return result;
  const PackContent& pack = content.packs[static_cast<std::size_t>(input.pack)];
  if (input.road < 0 || input.road >= static_cast<int>(pack.roads.size())) return result;
  const RoadContent& road = pack.roads[static_cast<std::size_t>(input.road)];
  result.vehicle = road.forceVehicleType >= 0 ? road.forceVehicleType : input.vehicle;
  if (result.vehicle < 0 || result.vehicle >= static_cast<int>(content.vehicles.vehicles.size())) return result;
  // Negated comparisons also refuse NaN, because NaN > 0 is false; a `<= 0` test would let it
  // through.
  if (!(input.frameRate > 0.0f) || !(input.maxSeconds > 0.0f)) return result;

  // The track builder reads and keeps the selection; this run's selection is its own.
  ScratchStore scratch("core-run");
  // Declared before the engine, so it is destroyed after it: the lent store stays in place while
  // the engine is torn down.
  ScopedPrefs lent(scratch.Store());
  Engine engine;
  Physics::Install(engine);
  LoadEmptyLevelScene();
  Time::SetFixedDeltaTime(content.programs.fixedStep);
  Time::SetMaxFixedStepsPerFrame(1000);

  const ContentRun run = ComposeContentRun(content, RunViews::None);
  LeaveUnwatched(run);
  ProgramRunner* runner = run.run.runner;
  RunJudge* judge = run.run.judge;
  runner->recordTrace = input.recordTrace;
  HeadlessDriver driver(engine, input.frameRate);
  run.level.builder->gameObject().SetActive(true);
  run.run.runnerObject->SetActive(true);
  driver.RunFrames(2);
  ChooseRun(run, input.pack, input.road, result.vehicle);
  runner->carCode = input.program;

  runner->StartProgram();
  const auto decided = [&] { return judge->Verdict().outcome != RunOutcome::Running; };
  // Generous: the start-up, the run to its limit and the end of a failure raised at the last.
  const long frameLimit =
      static_cast<long>((input.maxSeconds + kFailedMessageTime + 5.0f) * input.frameRate) + 200;
  // With the default 120 s at 60 frames per second the cap is 7700 frames plus 60 per second of
  // kFailedMessageTime, so the loop ends even if `timer` stops advancing.
  static_cast<void>(driver.RunUntil([&] { return decided() || runner->timer >= input.maxSeconds; }, frameLimit));
  result.ran = true;
  result.verdict = judge->Verdict();
  result.timedOut = !decided();
  result.trace = runner->trace;
  Time::SetTimeScale(1.0f);
  return result;
}

}  // namespace voltrix
