#include "server/run_verifier.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "platform/util/number_text.h"
#include "programs/program_text.h"
#include "runs/program_runner.h"
#include "runs/run_composition.h"
#include "runs/run_judge.h"

namespace voltrix::server {

namespace {

// A run bench's folder for the store a run writes to (the selection, the started program), in
// memory-backed storage where there is some.
class ThreadStore {
 public:
  ThreadStore() {
    static std::atomic<int> counter{0};
    std::error_code ignored;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ignored) ? shm : std::filesystem::temp_directory_path();
    folder = base / ("voltrix-verify-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
  }
  ~ThreadStore() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  /// The store's file, with whatever an earlier bench left removed.
  std::filesystem::path Fresh() {
    std::error_code ignored;
    const std::filesystem::path file = folder / "prefs.db";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix, ignored);
    return file;
  }

 private:
  std::filesystem::path folder;
};

// Ends a run that is still undecided when the runner's timer reaches the limit, at exactly
// that step (it is made after the runner, so it looks after the runner's step).
class TimeLimit final : public Component {
 public:
  VOLTRIX_COMPONENT(TimeLimit)
  ProgramRunner* runner = nullptr;
  float maxSeconds = 0.0f;
  bool reached = false;
  float reachedAt = 0.0f;
  /// The run plays (the car is spawned and the program runs).
  bool started = false;

  void FixedUpdate() override {
    if (reached || !runner || !runner->playProgram || !runner->spawned || !runner->Enabled()) return;
    started = true;
    if (runner->timer >= maxSeconds) {
      reached = true;
      reachedAt = runner->timer;
      runner->SetEnabled(false);
    }
  }
};

// What one simulated run came to.
struct Drive {
  std::string outcome;  // "complete", "failed", "timeout" or "stopped"
  std::string failure;
  float time = 0.0f;
};

// An engine with the run core composed in it (the road catalogue, the vehicle template, the
// runner and the judge): composing it costs about as much as a short run, so a verifying thread
// keeps one for many runs. Each run still starts from nothing that an earlier run left: the
// runner gives it a new scene with a physics world of its own, the road built anew in it and a
// fresh copy of the car, the store is emptied, and every step depends only on the step count,
// never on what the engine ran before.
class RunBench {
 public:
  explicit RunBench(const Catalogue& catalogue)
      : catalogue(catalogue),
        serial(catalogue.Serial()),
        lent(store),
        step(catalogue.Content().programs.fixedStep) {
    const GameContent& content = catalogue.Content();
    Physics::Install(engine);
    LoadEmptyLevelScene();
    Time::SetFixedDeltaTime(content.programs.fixedStep);
    // A frame is one step (see `step`); none is ever dropped.
    Time::SetMaxFixedStepsPerFrame(1000);
    run = ComposeContentRun(content, RunViews::None);
    LeaveUnwatched(run);
    limit = GameObject::Create("TimeLimit")->AddComponent<TimeLimit>();
    limit->runner = run.run.runner;
    run.level.builder->gameObject().SetActive(true);
    run.run.runnerObject->SetActive(true);
    Frames(2);
  }
  RunBench(const RunBench&) = delete;
  RunBench& operator=(const RunBench&) = delete;

  bool Serves(const Catalogue& other) const { return serial == other.Serial(); }
  int Runs() const { return runs; }

  Drive Simulate(const CatalogueRoad& road, int vehicle, const CarProgramList& program, float maxSeconds) {
    ProgramRunner* runner = run.run.runner;
    RunJudge* judge = run.run.judge;
    if (runs++ > 0) {
      // What the last run left: its scene, its car, its judge's watch and the store's keys.
      runner->StopProgram();
      judge->StopAllRoutines();
      runner->SetEnabled(true);
      Frames(1);
    }
    static_cast<void>(store.DeleteAll());
    limit->maxSeconds = maxSeconds;
    limit->reached = false;
    limit->reachedAt = 0.0f;
    limit->started = false;

    // A road that imposes its vehicle is driven with it, as the level selection chooses it.
    const GameContent& content = catalogue.Content();
    const int forced =
        content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)].forceVehicleType;
    ChooseRun(run, road.pack, road.road, forced >= 0 ? forced : vehicle);
    runner->carCode = program;
    judge->lastSetTime = 1.0f;
    runner->StartProgram();
    // Generous: the start-up, the run and the failure's banner time.
    const float gameSeconds = maxSeconds + kFailedMessageTime + 10.0f;
    const long frameLimit = static_cast<long>(gameSeconds / step) + 200;
    // The judge tells this run's outcome only once the run plays: until then it may still
    // hold the last run's.
    for (long frame = 0; frame < frameLimit; ++frame) {
      engine.Frame(step);
      if (limit->reached || (limit->started && judge->Verdict().outcome != RunOutcome::Running)) break;
    }

    const voltrix::RunVerdict verdict = judge->Verdict();
    Drive drive;
    if (!limit->started) {
      drive.outcome = "stopped";
    } else if (verdict.outcome == RunOutcome::Complete) {
      drive.outcome = "complete";
      drive.time = verdict.time;
    } else if (verdict.outcome == RunOutcome::Failed && !limit->reached) {
      drive.outcome = "failed";
      drive.failure = verdict.failure;
      drive.time = verdict.time;
    } else {
      drive.outcome = limit->reached ? "timeout" : "stopped";
      drive.time = limit->reached ? limit->reachedAt : runner->timer;
    }
    Time::SetTimeScale(1.0f);
    return drive;
  }

 private:
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame(step);
  }

  const Catalogue& catalogue;
  std::uint64_t serial;
  ThreadStore files;
  PreferenceStore store{files.Fresh()};
  ScopedPrefs lent;
  Engine engine;
  ContentRun run;
  TimeLimit* limit = nullptr;
  // One frame is one fixed step, at time scale 1: the engine's step clock then never drifts
  // against its frame clock, so what is timed in game time rather than in steps (the failure
  // banner's end, a wait in a routine) falls on the same step of every run, whatever ran on
  // the engine before.
  float step;
  int runs = 0;
};

// The bench a thread keeps while a KeptRunBench lives on it, and how many runs it serves
// (0: none is kept). A kept engine is made anew now and then, so nothing that grows with its
// age (its clock, its object numbers) grows without bound.
thread_local int runsPerBench = 0;
thread_local std::unique_ptr<RunBench> keptBench;

Drive Simulate(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle, const CarProgramList& program,
               float maxSeconds) {
  if (runsPerBench <= 0) return RunBench(catalogue).Simulate(road, vehicle, program, maxSeconds);
  if (keptBench && (!keptBench->Serves(catalogue) || keptBench->Runs() >= runsPerBench)) keptBench.reset();
  if (!keptBench) keptBench = std::make_unique<RunBench>(catalogue);
  return keptBench->Simulate(road, vehicle, program, maxSeconds);
}

}  // namespace

KeptRunBench::KeptRunBench(int runsPerEngine) : outerRuns(runsPerBench) { runsPerBench = std::max(1, runsPerEngine); }

KeptRunBench::~KeptRunBench() {
  runsPerBench = outerRuns;
  if (outerRuns <= 0) keptBench.reset();
}

RunVerdict VerifyRun(const Catalogue& catalogue, const RunClaim& claim) {
  RunVerdict verdict;
  const ProgramRead program = ReadProgram(claim.program);
  if (program.error || program.commands.empty()) return verdict.reason = "the program does not read", verdict;
  const float step = catalogue.Content().programs.fixedStep;
  const Drive drive = Simulate(catalogue, *claim.road, claim.vehicle, program.commands, claim.runTime + 2.0f * step);
  verdict.outcome = drive.outcome;
  verdict.simulatedTime = drive.time;
  if (drive.outcome == "failed") return verdict.reason = "the program does not finish the road: " + drive.failure, verdict;
  if (drive.outcome != "complete")
    return verdict.reason = "the program does not finish the road within the claimed runTime", verdict;
  // The claim went through a 7-digit text; a step's worth of slack covers that many times over.
  if (std::fabs(drive.time - claim.runTime) > step * 1.0001f)
    return verdict.reason = "runTime is not the program's run time on this road (" + FormatGeneral(drive.time) + " s)",
           verdict;
  verdict.accepted = true;
  return verdict;
}

RunVerdict SimulateRun(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle, const std::string& program,
                       float maxSeconds) {
  RunVerdict verdict;
  const ProgramRead read = ReadProgram(program);
  if (read.error || read.commands.empty()) return verdict.reason = "the program does not read", verdict;
  const Drive drive = Simulate(catalogue, road, vehicle, read.commands, maxSeconds);
  verdict.outcome = drive.outcome;
  verdict.simulatedTime = drive.time;
  verdict.accepted = drive.outcome == "complete";
  if (!verdict.accepted) verdict.reason = "the program does not finish the road";
  return verdict;
}

}  // namespace voltrix::server
