// The server's benchmarks that are not HTTP load (scripts/bench-server.sh drives wrk):
//
//   server_bench fill DATABASE RUNS     stores RUNS runs spread over every road and vehicle class
//                                       (sqlite:FILE or postgresql://...), in a few transactions
//   server_bench roads                  prints the roads' names as the game sends them, one a line
//   server_bench verify WORKERS SECONDS [--fresh] [--road NAME]
//                                       re-simulates the roads' reference runs (or one road's) on
//                                       WORKERS threads for SECONDS and prints the throughput per
//                                       worker, also in seconds of game time; each thread keeps
//                                       its engine as the server's workers do, or with --fresh
//                                       composes the run in a new engine every time. Then, with a
//                                       kept engine, what a 30 s run costs road by road
//                                       (ROAD_COSTS=1 lists every road)
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/util/log.h"
#include "server/run_store.h"
#include "server/run_verifier.h"
#include "server/server_catalogue.h"

using namespace voltrix;
using namespace voltrix::server;

namespace {

struct FillRow {
  std::string road, name, program;
  int vehicle, type, commands;
  double total, run;
};

std::vector<FillRow> MakeRows(const Catalogue& catalogue, int count) {
  std::mt19937 random(7);
  std::vector<FillRow> rows;
  const auto& vehicles = catalogue.Content().vehicles.vehicles;
  for (int i = 0; i < count; ++i) {
    const CatalogueRoad& road = catalogue.Roads()[static_cast<std::size_t>(i) % catalogue.Roads().size()];
    const int vehicle = static_cast<int>(random() % vehicles.size());
    const double run = 5.0 + (random() % 4000) / 100.0;
    rows.push_back({road.wireName, "Player" + std::to_string(10000 + i % 89999),
                    catalogue.Content().packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)].reference.program,
                    vehicle, vehicles[static_cast<std::size_t>(vehicle)].type, 2 + static_cast<int>(random() % 8),
                    run + 20.0 + (random() % 12000) / 100.0, run});
  }
  return rows;
}

int Fill(const std::string& address, int count) {
  // Opening the store migrates the schema.
  StoreOpen opened = OpenRunStore(address, 1);
  if (!opened.store) return std::fprintf(stderr, "server_bench: %s\n", opened.error.c_str()), 1;
  opened.store.reset();
  const Catalogue::Read read = Catalogue::Load({});
  if (!read.catalogue) return std::fprintf(stderr, "server_bench: %s\n", read.error.c_str()), 1;
  const std::vector<FillRow> rows = MakeRows(*read.catalogue, count);
  const char* insert =
      "INSERT INTO runs (road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands, house)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0)";
  if (address.rfind("sqlite:", 0) == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(address.substr(7).c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string sql = insert;
    for (char& c : sql)
      if (c == '$') c = '?';
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    for (const FillRow& row : rows) {
      sqlite3_reset(statement);
      sqlite3_bind_text(statement, 1, row.road.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(statement, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(statement, 3, row.vehicle);
      sqlite3_bind_int(statement, 4, row.type);
      sqlite3_bind_double(statement, 5, row.total);
      sqlite3_bind_double(statement, 6, row.run);
      sqlite3_bind_text(statement, 7, row.program.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(statement, 8, row.commands);
      if (sqlite3_step(statement) != SQLITE_DONE) return std::fprintf(stderr, "server_bench: %s\n", sqlite3_errmsg(db)), 1;
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  } else {
    PGconn* connection = PQconnectdb(address.c_str());
    PQclear(PQexec(connection, "BEGIN"));
    for (const FillRow& row : rows) {
      const std::string vehicle = std::to_string(row.vehicle), type = std::to_string(row.type);
      const std::string total = std::to_string(row.total), run = std::to_string(row.run);
      const std::string commands = std::to_string(row.commands);
      const char* values[] = {row.road.c_str(), row.name.c_str(), vehicle.c_str(), type.c_str(), total.c_str(),
                              run.c_str(), row.program.c_str(), commands.c_str()};
      PGresult* result = PQexecParams(connection, insert, 8, nullptr, values, nullptr, nullptr, 0);
      const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      PQclear(result);
      if (!ok) return std::fprintf(stderr, "server_bench: %s\n", PQerrorMessage(connection)), 1;
    }
    PQclear(PQexec(connection, "COMMIT; ANALYZE runs"));
    PQfinish(connection);
  }
  std::printf("stored %d runs\n", count);
  return 0;
}

// What verifying a run costs on one road: the set-up whatever the run's length (composing it,
// building the road, spawning the car, clearing up) and each second of driving after it,
// measured by verifying the road's reference run as claimed and claimed at 1 s, which ends at
// 1 s. A run of 30 s on that road costs the set-up and 30 such seconds.
struct RoadCost {
  std::string road;
  double setup = 0.0;      // seconds
  double perSecond = 0.0;  // seconds of verifying per second of game time
  double ThirtySeconds() const { return setup + 30.0 * perSecond; }
};

double MedianWall(const RunClaim& claim, const Catalogue& catalogue, int times) {
  std::vector<double> walls;
  for (int i = 0; i < times; ++i) {
    const auto before = std::chrono::steady_clock::now();
    static_cast<void>(VerifyRun(catalogue, claim));
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
  }
  std::sort(walls.begin(), walls.end());
  return walls[walls.size() / 2];
}

void PrintRoadCosts(const Catalogue& catalogue, const std::vector<RunClaim>& claims) {
  KeptRunBench kept;
  std::vector<RoadCost> costs;
  for (const RunClaim& claim : claims) {
    if (claim.runTime <= 2.0f) continue;
    RunClaim shortClaim = claim;
    shortClaim.runTime = 1.0f;
    const double full = MedianWall(claim, catalogue, 5);
    const double cut = MedianWall(shortClaim, catalogue, 5);
    RoadCost cost{claim.road->wireName};
    cost.perSecond = std::max(0.0, (full - cut) / (claim.runTime - 1.0));
    cost.setup = std::max(0.0, cut - cost.perSecond);
    costs.push_back(cost);
  }
  if (costs.empty()) return;
  std::sort(costs.begin(), costs.end(),
            [](const RoadCost& a, const RoadCost& b) { return a.ThirtySeconds() < b.ThirtySeconds(); });
  double sum = 0;
  for (const RoadCost& c : costs) sum += c.ThirtySeconds();
  const RoadCost& median = costs[costs.size() / 2];
  const RoadCost& slowest = costs.back();
  std::printf("a 30 s run, one worker: median road %.1f runs/s (%s: set-up %.2f ms, %.3f ms per simulated s)\n",
              1.0 / median.ThirtySeconds(), median.road.c_str(), median.setup * 1e3, median.perSecond * 1e3);
  std::printf("  every road in turn %.1f runs/s; slowest road %.1f runs/s (%s: set-up %.2f ms, %.3f ms per simulated s)\n",
              static_cast<double>(costs.size()) / sum, 1.0 / slowest.ThirtySeconds(), slowest.road.c_str(),
              slowest.setup * 1e3, slowest.perSecond * 1e3);
  if (std::getenv("ROAD_COSTS"))
    for (const RoadCost& c : costs)
      std::printf("  %-22s %6.1f runs/s  set-up %.2f ms  %.3f ms per simulated s\n", c.road.c_str(),
                  1.0 / c.ThirtySeconds(), c.setup * 1e3, c.perSecond * 1e3);
}

int Verify(int workers, double seconds, bool fresh, const std::string& only) {
  const Catalogue::Read read = Catalogue::Load({});
  if (!read.catalogue) return std::fprintf(stderr, "server_bench: %s\n", read.error.c_str()), 1;
  const Catalogue& catalogue = *read.catalogue;
  // Every road's reference run with its own vehicle, claimed at the time it drives.
  std::vector<RunClaim> claims;
  for (const CatalogueRoad& road : catalogue.Roads()) {
    if (!only.empty() && road.wireName != only) continue;
    const ReferenceSolutionContent& reference =
        catalogue.Content().packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)].reference;
    const RunVerdict truth = SimulateRun(catalogue, road, reference.vehicleIndex, reference.program, 60);
    if (truth.accepted) claims.push_back({&road, reference.vehicleIndex, reference.program, truth.simulatedTime});
  }
  if (claims.empty()) return std::fprintf(stderr, "server_bench: no road named \"%s\"\n", only.c_str()), 2;
  std::atomic<long> runs{0};
  std::atomic<double> simulated{0.0};
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  const auto started = std::chrono::steady_clock::now();
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      std::optional<KeptRunBench> kept;
      if (!fresh) kept.emplace();
      for (std::size_t i = static_cast<std::size_t>(w) % claims.size(); !stop; i = (i + 1) % claims.size()) {
        const RunVerdict verdict = VerifyRun(catalogue, claims[i]);
        if (!verdict.accepted) ++refused;
        ++runs;
        double seen = simulated.load();
        while (!simulated.compare_exchange_weak(seen, seen + claims[i].runTime)) {}
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& thread : threads) thread.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double perWorker = static_cast<double>(runs) / wall / workers;
  const double simulatedPerWorker = simulated / wall / workers;
  std::printf("%d workers, %.1f s: %ld runs (%d refused), mean run %.2f s simulated\n", workers, wall, runs.load(),
              refused.load(), simulated / static_cast<double>(runs));
  std::printf("per worker: %.1f runs/s, %.0f simulated s/s, %.1f runs/s of a 30 s run\n", perWorker,
              simulatedPerWorker, simulatedPerWorker / 30.0);
  if (!fresh) PrintRoadCosts(catalogue, claims);
  return refused == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The game's developer lines (one per run) are not the benchmark's output.
  Log::SetFile({});
  Log::SetStderr(false);
  if (args.size() == 1 && args[0] == "roads") {
    const Catalogue::Read read = Catalogue::Load({});
    if (!read.catalogue) return 1;
    for (const CatalogueRoad& road : read.catalogue->Roads()) std::printf("%s\n", road.wireName.c_str());
    return 0;
  }
  if (args.size() == 3 && args[0] == "fill") return Fill(args[1], std::stoi(args[2]));
  if (args.size() >= 3 && args[0] == "verify") {
    bool fresh = false;
    std::string only;
    bool known = true;
    for (std::size_t i = 3; i < args.size(); ++i) {
      if (args[i] == "--fresh") fresh = true;
      else if (args[i] == "--road" && i + 1 < args.size()) only = args[++i];
      else known = false;
    }
    if (known) return Verify(std::max(1, std::stoi(args[1])), std::stod(args[2]), fresh, only);
  }
  std::fprintf(stderr,
               "usage: server_bench fill DATABASE RUNS | server_bench verify WORKERS SECONDS [--fresh] [--road NAME]\n");
  return 2;
}
