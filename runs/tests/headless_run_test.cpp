// Whole runs of the game's own roads, composed and judged as the game does without a window.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "platform/util/log.h"
#include "programs/program_text.h"
#include "platform/prefs/preference_store.h"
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

// Each vehicle keeps its own solutions of a road: a run is filed under the vehicle that drove it,
// never under the catalogue's first.
TEST(HeadlessRun, SolutionsAreFiledUnderTheVehicleThatDrove) {
  Log::SetStderr(false);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("voltrix-solutions-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  RunOptions options = Road("Pack1", "First Drive", "Cruiser", kFirstDrive);
  options.prefsFile = (folder / "prefs.db").string();
  std::vector<std::string> expected;
  for (const char* vehicle : {"Cruiser", "Pebble"}) {
    options.vehicle = vehicle;
    const RunReport report = RunRoad(options);
    ASSERT_EQ(report.outcome, "complete") << vehicle;
    expected.push_back(std::string(vehicle) + ";2;" + report.timeText.substr(0, report.timeText.size() - 1) + ";" +
                       kFirstDrive);
  }
  std::string stored;
  {
    const PreferenceStore store(folder / "prefs.db");
    stored = store.GetString("First DriveSolutions");
  }
  std::filesystem::remove_all(folder);
  EXPECT_EQ(stored, expected[0] + "_" + expected[1]);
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

// The shipped packs whose every road must be proven by its reference solution.
const std::set<std::string> kShippedPacks = {"Pack1", "Pack2", "Pack3"};

std::vector<std::pair<std::string, RoadContent>> ShippedRoads(const GameContent& content) {
  std::vector<std::pair<std::string, RoadContent>> roads;
  std::set<std::string> found;
  for (const PackContent& pack : content.packs) {
    if (!kShippedPacks.count(pack.objectName)) continue;
    found.insert(pack.objectName);
    for (const RoadContent& road : pack.roads) roads.emplace_back(pack.objectName, road);
  }
  EXPECT_EQ(found, kShippedPacks) << "a shipped pack is missing from the content";
  return roads;
}

int CommandCount(const std::string& program) { return static_cast<int>(ReadProgram(program).commands.size()); }

// Every road of the shipped packs is a puzzle its own reference solves with all three awards,
// and its goals are honest: the command goal is the reference's command count and the time goal
// sits a little above the reference's time, so neither award comes without thought.
TEST(ReferenceSolutions, EveryShippedRoadIsSolvedWithAllThreeAwardsAndTightGoals) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  for (const auto& [pack, road] : ShippedRoads(*read.content)) {
    RunOptions options = Road(pack, road.name, road.reference.vehicle, road.reference.program);
    options.maxSeconds = road.goalTime + 5.0f;
    const RunReport report = RunRoad(options);
    ASSERT_TRUE(report.Ok()) << road.name << ": " << report.error;
    std::printf("  %-6s %-18s %-8s %8.2fs (goal %5.2fs, %d of %g commands)\n", pack.c_str(), road.name.c_str(),
                report.outcome.c_str(), static_cast<double>(report.time), static_cast<double>(road.goalTime),
                report.commands, static_cast<double>(road.goalCommands));
    EXPECT_EQ(report.outcome, "complete") << road.name << ": " << report.failure;
    EXPECT_TRUE(report.completeAward && report.timeAward && report.commandAward) << road.name;
    EXPECT_EQ(static_cast<float>(CommandCount(road.reference.program)), road.goalCommands) << road.name;
    EXPECT_GT(report.time, road.goalTime * 0.92f) << road.name << ": the time goal is too easy";
  }
}

// A car that rolls a car's length and stops must not finish any road: a finish zone at the
// start, or a goal the road meets by itself, is a puzzle solved before it is played. A run that
// could finish so would do it within the goal's hold after the car stops.
TEST(ReferenceSolutions, NoShippedRoadCompletesWithoutDriving) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  for (const auto& [pack, road] : ShippedRoads(*read.content)) {
    RunOptions options = Road(pack, road.name, road.reference.vehicle, "0,1,1,0:2,1,10,3:");
    options.maxSeconds = 4.0f;
    const RunReport report = RunRoad(options);
    ASSERT_TRUE(report.Ok()) << road.name << ": " << report.error;
    EXPECT_NE(report.outcome, "complete") << road.name << " completes at " << report.timeText;
  }
}

// The reference runs of a road with jumps, walls and banked turns play out identically at every
// frame rate and fast-forward speed, as the short first road does.
TEST(ReferenceSolutions, LongestRoadIsTheSameAtEveryFrameRateAndSpeed) {
  Log::SetStderr(false);
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const auto roads = ShippedRoads(*read.content);
  ASSERT_FALSE(roads.empty());
  const auto longest = std::max_element(roads.begin(), roads.end(), [](const auto& a, const auto& b) {
    return a.second.pieces.size() < b.second.pieces.size();
  });
  RunOptions options = Road(longest->first, longest->second.name, longest->second.reference.vehicle,
                            longest->second.reference.program);
  const RunReport base = RunRoad(options);
  ASSERT_EQ(base.outcome, "complete") << longest->second.name;
  for (const float frameRate : {30.0f, 144.0f}) {
    for (const float timeScale : {1.0f, 3.5f}) {
      options.frameRate = frameRate;
      options.timeScale = timeScale;
      EXPECT_EQ(Deterministic(RunRoad(options)), Deterministic(base))
          << longest->second.name << " at " << frameRate << " fps, x" << timeScale;
    }
  }
}

}  // namespace
}  // namespace voltrix
