#include "server/run_verifier.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/headless.h"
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

// Each verifying thread keeps one store file for what a run writes (the selection, the started
// program), emptied before every run, in memory-backed storage where there is some: a fresh
// folder and file per run would cost more than the run itself.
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
  /// The file, with whatever an earlier run left removed.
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

  void FixedUpdate() override {
    if (reached || !runner || !runner->playProgram || !runner->spawned || !runner->Enabled()) return;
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

// The run on the run core alone (runner and judge, no screen), in an engine of this thread's own.
Drive Simulate(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle, const CarProgramList& program,
               float maxSeconds) {
  thread_local ThreadStore files;
  PreferenceStore store(files.Fresh());
  ScopedPrefs lent(store);
  const GameContent& content = catalogue.Content();

  Engine engine;
  Physics::Install(engine);
  LoadEmptyLevelScene();
  Time::SetFixedDeltaTime(content.programs.fixedStep);
  // Several steps per frame spend less on the frame loop; none is ever dropped.
  Time::SetMaxFixedStepsPerFrame(1000);
  constexpr float kTimeScale = 10.0f;
  constexpr float kFrameRate = 60.0f;

  const ContentRun run = ComposeContentRun(content, RunViews::None);
  ProgramRunner* runner = run.run.runner;
  RunJudge* judge = run.run.judge;
  TimeLimit* limit = GameObject::Create("TimeLimit")->AddComponent<TimeLimit>();
  limit->runner = runner;
  limit->maxSeconds = maxSeconds;

  HeadlessDriver driver(engine, kFrameRate);
  run.level.builder->gameObject().SetActive(true);
  run.run.runnerObject->SetActive(true);
  driver.RunFrames(2);
  // A road that imposes its vehicle is driven with it, as the level selection chooses it.
  const int forced = content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)].forceVehicleType;
  ChooseRun(run, road.pack, road.road, forced >= 0 ? forced : vehicle);
  runner->carCode = program;
  judge->lastSetTime = kTimeScale;
  runner->StartProgram();
  // Generous: the start-up, the run and the failure's banner time.
  const float gameSeconds = maxSeconds + kFailedMessageTime + 10.0f;
  const long frameLimit = static_cast<long>(gameSeconds * kFrameRate / kTimeScale) + 200;
  static_cast<void>(driver.RunUntil(
      [&] { return limit->reached || judge->Verdict().outcome != RunOutcome::Running; }, frameLimit));

  const voltrix::RunVerdict verdict = judge->Verdict();
  Drive drive;
  if (verdict.outcome == RunOutcome::Complete) {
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

}  // namespace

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
