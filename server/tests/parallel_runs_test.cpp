// Each thread runs the game in an engine of its own: reference runs driven on several threads
// at once come out bit for bit as they do one after another.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "runs/headless_run.h"
#include "server/run_verifier.h"
#include "server/server_catalogue.h"

namespace voltrix::server {
namespace {

struct Outcome {
  std::string road, outcome;
  float time = 0;
  int steps = 0;
  glm::vec3 position{0};
  bool operator==(const Outcome& other) const {
    return road == other.road && outcome == other.outcome && std::memcmp(&time, &other.time, sizeof time) == 0 &&
           steps == other.steps && std::memcmp(&position, &other.position, sizeof position) == 0;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.road << " " << o.outcome << " " << o.time << "s " << o.steps << " steps at (" << o.position.x << ", "
             << o.position.y << ", " << o.position.z << ")";
}

Outcome Drive(const Catalogue& catalogue, const CatalogueRoad& road) {
  const RoadContent& content = catalogue.Content().packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)];
  RunOptions options;
  options.pack = std::to_string(road.pack);
  options.road = std::to_string(road.road);
  options.vehicle = content.reference.vehicle;
  options.program = content.reference.program;
  options.maxSeconds = 60;
  const RunReport report = RunRoad(options);
  return {road.name, report.Ok() ? report.outcome : report.error, report.time, report.steps, report.position};
}

TEST(ParallelRuns, ThreadsDriveTheReferenceRunsAsOneThreadDoes) {
  const Catalogue::Read read = Catalogue::Load({});
  ASSERT_TRUE(read.catalogue) << read.error;
  const Catalogue& catalogue = *read.catalogue;
  // A road of every pack, mechanisms and scripted cars among them.
  std::vector<const CatalogueRoad*> roads;
  for (const CatalogueRoad& road : catalogue.Roads())
    if (road.road % 3 == 1) roads.push_back(&road);
  ASSERT_GE(roads.size(), 8u);

  std::vector<Outcome> alone;
  for (const CatalogueRoad* road : roads) alone.push_back(Drive(catalogue, *road));
  for (const Outcome& each : alone) EXPECT_EQ(each.outcome, "complete") << each;
  // The verifier's run core, without the level screen, drives them to the same step.
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const ReferenceSolutionContent& reference =
        catalogue.Content().packs[static_cast<std::size_t>(roads[i]->pack)].roads[static_cast<std::size_t>(roads[i]->road)].reference;
    const RunVerdict verdict = SimulateRun(catalogue, *roads[i], reference.vehicleIndex, reference.program, 60);
    EXPECT_TRUE(verdict.accepted) << roads[i]->name << ": " << verdict.reason;
    EXPECT_EQ(verdict.simulatedTime, alone[i].time) << roads[i]->name;
  }

  // Four threads, each through every road, starting at a different one so that different
  // roads are on the go at the same moment.
  constexpr int kThreads = 4;
  std::vector<std::vector<Outcome>> together(kThreads, std::vector<Outcome>(roads.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < roads.size(); ++k) {
        const std::size_t i = (k + static_cast<std::size_t>(t) * 2) % roads.size();
        together[static_cast<std::size_t>(t)][i] = Drive(catalogue, *roads[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (std::size_t i = 0; i < roads.size(); ++i)
      EXPECT_EQ(together[static_cast<std::size_t>(t)][i], alone[i]) << "thread " << t;
}

TEST(ParallelRuns, VerifierAcceptsTheClaimedTimeWithinOneStep) {
  const Catalogue::Read read = Catalogue::Load({});
  ASSERT_TRUE(read.catalogue) << read.error;
  const Catalogue& catalogue = *read.catalogue;
  const CatalogueRoad* road = catalogue.FindRoad("Brake Point");
  ASSERT_NE(road, nullptr);
  const std::string program = "0,1,4.5,0:2,1,3,3:";
  const RunVerdict truth = SimulateRun(catalogue, *road, 4, program, 60);
  ASSERT_TRUE(truth.accepted) << truth.reason;
  const float step = catalogue.Content().programs.fixedStep;
  struct Case {
    float claimed;
    bool accepted;
  };
  for (const Case& each : std::vector<Case>{{truth.simulatedTime, true},
                                            {truth.simulatedTime + step * 0.9f, true},
                                            {truth.simulatedTime - step * 0.9f, true},
                                            {truth.simulatedTime - step * 1.5f, false},
                                            {truth.simulatedTime + step * 1.5f, false},
                                            {truth.simulatedTime * 0.5f, false}}) {
    const RunVerdict verdict = VerifyRun(catalogue, {road, 4, program, each.claimed});
    EXPECT_EQ(verdict.accepted, each.accepted) << "claimed " << each.claimed << " against " << truth.simulatedTime
                                               << ": " << verdict.reason;
  }
}

}  // namespace
}  // namespace voltrix::server
