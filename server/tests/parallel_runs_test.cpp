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

// A verifying worker keeps its engine between runs: every run must come out as it does in an
// engine of its own, whatever ran before it on that engine (a completed run, a failure, a run
// cut off at its limit, another road or class), and also after the engine is remade.
TEST(ParallelRuns, AKeptEngineDrivesEveryRunAsAFreshOneDoes) {
  const Catalogue::Read read = Catalogue::Load({});
  ASSERT_TRUE(read.catalogue) << read.error;
  const Catalogue& catalogue = *read.catalogue;
  const GameContent& content = catalogue.Content();
  struct Case {
    const CatalogueRoad* road;
    int vehicle;
    std::string program;
    float maxSeconds;
  };
  std::vector<Case> cases;
  for (const CatalogueRoad& road : catalogue.Roads()) {
    const RoadContent& roadContent = content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)];
    const int vehicle = static_cast<int>((road.index * 3) % content.vehicles.vehicles.size());
    cases.push_back({&road, roadContent.reference.vehicleIndex, roadContent.reference.program, 60.0f});
    // Another class, often one that fails, and a run cut off early.
    cases.push_back({&road, vehicle, roadContent.reference.program, road.index % 4 == 0 ? 2.5f : 60.0f});
  }
  std::vector<RunVerdict> fresh;
  for (const Case& each : cases) fresh.push_back(SimulateRun(catalogue, *each.road, each.vehicle, each.program, each.maxSeconds));
  int complete = 0, failed = 0, timeout = 0;
  for (const RunVerdict& verdict : fresh) {
    complete += verdict.outcome == "complete";
    failed += verdict.outcome == "failed";
    timeout += verdict.outcome == "timeout";
  }
  ASSERT_GT(complete, 0);
  ASSERT_GT(failed, 0);
  ASSERT_GT(timeout, 0);

  // Twice through, backwards the second time, on one kept engine (remade once on the way).
  std::vector<RunVerdict> kept(cases.size() * 2);
  std::thread worker([&] {
    const KeptRunBench bench(100);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const std::size_t i = k < cases.size() ? k : kept.size() - 1 - k;
      kept[k] = SimulateRun(catalogue, *cases[i].road, cases[i].vehicle, cases[i].program, cases[i].maxSeconds);
    }
  });
  worker.join();
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::size_t i = k < cases.size() ? k : kept.size() - 1 - k;
    const std::string which = cases[i].road->name + " with vehicle " + std::to_string(cases[i].vehicle) + ", run " + std::to_string(k);
    EXPECT_EQ(kept[k].outcome, fresh[i].outcome) << which;
    EXPECT_EQ(kept[k].reason, fresh[i].reason) << which;
    EXPECT_EQ(std::memcmp(&kept[k].simulatedTime, &fresh[i].simulatedTime, sizeof(float)), 0)
        << which << " (" << fresh[i].outcome << "): " << kept[k].simulatedTime << " against " << fresh[i].simulatedTime;
  }
}

}  // namespace
}  // namespace voltrix::server
