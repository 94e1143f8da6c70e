// Whole runs of the game's own roads, composed and judged as the game does without a window.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "platform/util/log.h"
#include "runs/headless_run.h"

namespace voltrix {
namespace {

RunOptions Road(const std::string& pack, const std::string& road, const std::string& vehicle,
                const std::string& program) {
  RunOptions o;
  o.pack = pack;
  o.road = road;
  o.vehicle = vehicle;
  o.program = program;
  return o;
}

// The report without its wall-clock time, which is the one thing allowed to differ.
std::string Deterministic(RunReport report) {
  report.simSeconds = 0.0;
  return RunReportJson(report);
}

constexpr const char* kFirstDrive = "0,1,5.9,0:2,1,2.5,3:";

TEST(HeadlessRun, ReferenceRunOfTheFirstRoadCompletesWithAllThreeAwards) {
  Log::SetStderr(false);
  const RunReport report = RunRoad(Road("Pack1", "First Drive", "Cruiser", kFirstDrive));
  ASSERT_TRUE(report.Ok()) << report.error;
  EXPECT_EQ(report.outcome, "complete");
  EXPECT_TRUE(report.failure.empty());
  EXPECT_TRUE(report.completeAward && report.timeAward && report.commandAward);
  EXPECT_EQ(report.awards, 3);
  EXPECT_EQ(report.packAwards, 3);
  EXPECT_EQ(report.commands, 2);
  EXPECT_EQ(report.steps, static_cast<int>(std::lround(report.time / 0.02f)));
  EXPECT_GT(report.position.z, 20.0f);  // it drove down the road
}

TEST(HeadlessRun, CompletedRunIsTheSameAtEveryFrameRateAndSpeed) {
  Log::SetStderr(false);
  RunOptions options = Road("0", "0", "4", kFirstDrive);
  const std::string expected = Deterministic(RunRoad(options));
  for (const float frameRate : {30.0f, 144.0f}) {
    for (const float timeScale : {1.0f, 3.5f}) {
      options.frameRate = frameRate;
      options.timeScale = timeScale;
      EXPECT_EQ(Deterministic(RunRoad(options)), expected) << frameRate << " fps, x" << timeScale;
    }
  }
}

TEST(HeadlessRun, StandingStillFailsWithTheSameReasonAtEveryFrameRate) {
  Log::SetStderr(false);
  RunOptions options = Road("Pack1", "First Drive", "Cruiser", "2,1,3,3:");
  for (const float frameRate : {30.0f, 60.0f, 144.0f}) {
    options.frameRate = frameRate;
    options.timeScale = frameRate == 144.0f ? 3.5f : 1.0f;
    const RunReport report = RunRoad(options);
    EXPECT_EQ(report.outcome, "failed") << frameRate;
    EXPECT_EQ(report.failure, "Failed To Complete Level") << frameRate;
    EXPECT_EQ(report.awards, 0);
  }
}

TEST(HeadlessRun, DrivingOffTheEndOfTheRoadNeverCompletes) {
  Log::SetStderr(false);
  // Full throttle past the finish: over the end and down to the floor. A car that comes to
  // rest down there fails for standing still; one that keeps creeping runs out of time.
  RunOptions options = Road("Pack1", "First Drive", "Cruiser", "0,1,12,0:");
  options.maxSeconds = 30.0f;
  const RunReport report = RunRoad(options);
  EXPECT_NE(report.outcome, "complete");
  EXPECT_FALSE(report.completeAward);
  EXPECT_LT(report.position.y, -1.0f);
}

TEST(HeadlessRun, UndecidedRunEndsAtTheTimeLimit) {
  Log::SetStderr(false);
  RunOptions options = Road("Pack1", "First Drive", "Cruiser", "0,0.33,10,0:");
  options.maxSeconds = 2.0f;
  const RunReport report = RunRoad(options);
  EXPECT_EQ(report.outcome, "timeout");
  EXPECT_NEAR(report.time, 2.0f, 0.021f);
  EXPECT_TRUE(report.failure.empty());
}

TEST(HeadlessRun, RunsBuildOnEachOtherInANamedStore) {
  Log::SetStderr(false);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("voltrix-run-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  RunOptions options = Road("Pack1", "First Drive", "Cruiser", kFirstDrive);
  options.prefsFile = (folder / "prefs.db").string();
  const RunReport first = RunRoad(options);
  const RunReport second = RunRoad(options);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(first.awards, 3);
  EXPECT_TRUE(first.newBestTime);
  EXPECT_FALSE(second.completeAward || second.timeAward || second.commandAward);
  EXPECT_FALSE(second.newBestTime);  // the same time is no improvement
  EXPECT_EQ(second.awards, 3);
}

TEST(HeadlessRun, BadOptionsAreRefusedBeforeAnythingRuns) {
  Log::SetStderr(false);
  struct Case {
    RunOptions options;
    const char* mentions;
  };
  for (const Case& c : {Case{Road("Pack9", "0", "Cruiser", kFirstDrive), "pack"},
                        Case{Road("Pack1", "Nowhere", "Cruiser", kFirstDrive), "road"},
                        Case{Road("Pack1", "10", "Cruiser", kFirstDrive), "road"},
                        Case{Road("Pack1", "0", "Hovercraft", kFirstDrive), "vehicle"},
                        Case{Road("Pack1", "0", "Cruiser", "0,1,x,0:"), "program"},
                        Case{Road("Pack1", "0", "Cruiser", ""), "program"}}) {
    const RunReport report = RunRoad(c.options);
    EXPECT_FALSE(report.Ok()) << c.mentions;
    EXPECT_NE(report.error.find(c.mentions), std::string::npos) << report.error;
  }
}

// Roads whose reference solution completes within both goals today. The others wait for their
// programs and goal times to be tuned against the real roads; their outcomes are printed.
const std::set<std::string> kProvenRoads = {
    "First Drive", "Brake Point", "Right Turn", "Left Turn", "Hill Climb", "S Bend", "Zig Zag",
    "Canyon Run", "Hairpin", "Narrow Pass", "Bumpy Road", "Switchback",
    "High Wire", "Down and Out", "Skyway Loop", "Narrow Turn", "Ramp Hop", "Reverse Park"};

TEST(ReferenceSolutions, EveryRoadRunsAndTheProvenOnesEarnAllThreeAwards) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  std::set<std::string> completed;
  for (const PackContent& pack : read.content->packs) {
    for (const RoadContent& road : pack.roads) {
      RunOptions options = Road(pack.objectName, road.name, road.reference.vehicle, road.reference.program);
      options.maxSeconds = 25.0f;  // past the longest goal time
      const RunReport report = RunRoad(options);
      ASSERT_TRUE(report.Ok()) << road.name << ": " << report.error;
      const bool allAwards = report.completeAward && report.timeAward && report.commandAward;
      std::printf("  %-6s %-18s %-8s %-26s %8.2fs (goal %5.2fs)%s\n", pack.objectName.c_str(), road.name.c_str(),
                  report.outcome.c_str(), report.failure.c_str(), static_cast<double>(report.time),
                  static_cast<double>(road.goalTime), allAwards ? "  3 awards" : "");
      if (report.outcome == "complete" && allAwards) completed.insert(road.name);
      if (kProvenRoads.count(road.name)) {
        EXPECT_EQ(report.outcome, "complete") << road.name << ": " << report.failure;
        EXPECT_TRUE(allAwards) << road.name;
      }
    }
  }
  for (const std::string& name : kProvenRoads) EXPECT_TRUE(completed.count(name)) << name << " is not a road";
}

}  // namespace
}  // namespace voltrix
