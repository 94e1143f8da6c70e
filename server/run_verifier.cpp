#include "server/run_verifier.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/util/number_text.h"
#include "runs/headless_run.h"

namespace voltrix::server {

namespace {

// Each verifying thread keeps one progress store file, emptied before every run, in memory-backed
// storage where there is some: a run writes its progress durably, and a fresh folder and file
// per run would cost more than the run itself.
class ThreadStore {
 public:
  ThreadStore() {
    static std::atomic<int> counter{0};
    std::error_code ignored;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(shm, ignored) ? shm : std::filesystem::temp_directory_path();
    folder = base / ("voltrix-verify-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
  }
  ~ThreadStore() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  /// The file, with whatever an earlier run left removed.
  std::string Fresh() {
    std::error_code ignored;
    const std::filesystem::path file = folder / "prefs.db";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(file.string() + suffix, ignored);
    return file.string();
  }

 private:
  std::filesystem::path folder;
};

RunReport Simulate(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle, const std::string& program,
                   float maxSeconds) {
  thread_local ThreadStore store;
  RunOptions options;
  options.pack = std::to_string(road.pack);
  options.road = std::to_string(road.road);
  options.vehicle = std::to_string(vehicle);
  options.program = program;
  options.maxSeconds = maxSeconds;
  // Neither changes the simulation; several steps per frame spend less on the frame loop.
  options.frameRate = 60.0f;
  options.timeScale = 10.0f;
  options.contentFolder = catalogue.Folder().string();
  options.prefsFile = store.Fresh();
  return RunRoad(options);
}

}  // namespace

RunVerdict VerifyRun(const Catalogue& catalogue, const RunClaim& claim) {
  RunVerdict verdict;
  const float step = catalogue.Content().programs.fixedStep;
  const RunReport report = Simulate(catalogue, *claim.road, claim.vehicle, claim.program, claim.runTime + 2.0f * step);
  if (!report.Ok()) return verdict.reason = "the run cannot be simulated: " + report.error, verdict;
  verdict.outcome = report.outcome;
  verdict.simulatedTime = report.time;
  if (report.outcome == "failed")
    return verdict.reason = "the program does not finish the road: " + report.failure, verdict;
  if (report.outcome != "complete")
    return verdict.reason = "the program does not finish the road within the claimed runTime", verdict;
  // The claim went through a 7-digit text; a step's worth of slack covers that many times over.
  if (std::fabs(report.time - claim.runTime) > step * 1.0001f)
    return verdict.reason = "runTime is not the program's run time on this road (" + FormatGeneral(report.time) + " s)",
           verdict;
  verdict.accepted = true;
  return verdict;
}

RunVerdict SimulateRun(const Catalogue& catalogue, const CatalogueRoad& road, int vehicle, const std::string& program,
                       float maxSeconds) {
  RunVerdict verdict;
  const RunReport report = Simulate(catalogue, road, vehicle, program, maxSeconds);
  if (!report.Ok()) return verdict.reason = report.error, verdict;
  verdict.outcome = report.outcome;
  verdict.simulatedTime = report.time;
  verdict.accepted = report.outcome == "complete";
  if (!verdict.accepted) verdict.reason = "the program does not finish the road";
  return verdict;
}

}  // namespace voltrix::server
