// voltrix-house-runs: searches every road and vehicle class for a house program, derived from
// the road's reference solution, and writes them to the content's house_runs.json, which
// voltrix-server seeds its database from. Run it after a change to the physics, the cars or
// the roads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/util/log.h"
#include "server/house_runs.h"
#include "server/run_verifier.h"

using namespace voltrix::server;

// With --check it drives the listed programs again; otherwise it fills one slot per road and
// class, first from the existing list and then by searching, and hands the filled slots over for
// writing. It returns 2 for bad arguments and 1 when the content or the list cannot be read, the
// file cannot be written or a check finds a broken program. A class left without a program is only
// reported and does not change the exit code.
int main(int argc, char** argv) {
  std::string folder;
  std::string out;
  int tries = 1500;
  // hardware_concurrency may return 0 when the count is unknown; with no worker at all, no slot
  // would ever be filled.
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool check = false;
  CLI::App app{"voltrix-house-runs: derives a house program for every road and vehicle class", "voltrix-house-runs"};
  app.add_option("--content", folder, "the game's content folder (default: the game's own)");
  app.add_option("--out", out, "the file to write (default: house_runs.json in the content folder)");
  app.add_option("--tries", tries, "candidate programs per vehicle before a class is given up")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--threads", threads, "threads searching at once")->check(CLI::Range(1, 256))->capture_default_str();
  app.add_flag("--check", check, "drive the listed programs again and exit 1 when one no longer completes; writes nothing");
  try {
    // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
    // would be reported as an error with exit code 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::ParseError& problem) {
    std::string message = problem.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "voltrix-house-runs: %s\n", message.c_str());
    return 2;
  }
  voltrix::Log::SetFile({});
  voltrix::Log::SetStderr(false);
  const Catalogue::Read read = Catalogue::Load(folder);
  if (!read.catalogue) return std::fprintf(stderr, "voltrix-house-runs: cannot read the content: %s\n", read.error.c_str()), 1;
  // The road pointers kept below point into this catalogue, so `read` has to outlive the workers
  // and the report.
  const Catalogue& catalogue = *read.catalogue;
  const std::filesystem::path file = out.empty() ? HouseProgramFile(catalogue.Folder()) : std::filesystem::path(out);
  const auto started = std::chrono::steady_clock::now();

  if (check) {
    const HouseProgramsRead listed = ReadHousePrograms(file);
    if (!listed.error.empty()) return std::fprintf(stderr, "voltrix-house-runs: %s\n", listed.error.c_str()), 1;
    // Hands out the work: each `next++` gives an index to exactly one worker, and a worker stops
    // once its index is past the end. With 3 programs and 8 threads, at least five find nothing to
    // do.
    std::atomic<std::size_t> next{0};
    std::atomic<int> broken{0};
    std::mutex print;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        // Not used by name: it matters through its lifetime, which spans all the programs this
        // worker drives.
        const KeptRunBench bench;
        for (std::size_t i = next++; i < listed.programs.size(); i = next++) {
          const HouseProgram& p = listed.programs[i];
          const CatalogueRoad* road = catalogue.FindRoad(p.road);
          // A road the catalogue does not find counts as broken too; the null test comes first
          // because the road is dereferenced next.
          if (road && SimulateRun(catalogue, *road, p.vehicle, p.program, 60).accepted) continue;
          ++broken;
          const std::lock_guard<std::mutex> lock(print);
          std::printf("no longer completes: %s, class %d\n", p.road.c_str(), p.vehicleType);
        }
      });
    // The workers hold references to the locals above, so they must end before this block does,
    // and before the final count is read.
    for (std::thread& thread : pool) thread.join();
    std::printf("%zu house programs, %d no longer complete\n", listed.programs.size(), broken.load());
    return broken == 0 ? 0 : 1;
  }

  // One slot of the result. `found` stays empty when neither the list nor the search gives a
  // program.
  struct Pair {
    const CatalogueRoad* road;
    int type;
    std::optional<HouseProgram> found;
  };
  std::vector<Pair> pairs;
  // The slots are in road order, then class order: with 3 classes, the second road has slots 3 to
  // 5. The programs are collected in this order later, whichever worker finishes first.
  for (const CatalogueRoad& road : catalogue.Roads())
    for (int type = 0; type < catalogue.VehicleTypes(); ++type) pairs.push_back({&road, type, std::nullopt});
  // A program the file already lists that still completes is kept: a new search changes only
  // what no longer works, and finds what earlier searches did not.
  const HouseProgramsRead earlier = ReadHousePrograms(file);
  // Stopping here keeps a list that could not be read from being overwritten by the results of a
  // fresh search.
  if (!earlier.error.empty()) return std::fprintf(stderr, "voltrix-house-runs: %s\n", earlier.error.c_str()), 1;
  std::atomic<std::size_t> next{0};
  std::atomic<int> kept{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      const KeptRunBench bench;
      for (std::size_t i = next++; i < pairs.size(); i = next++) {
        // Needs no lock: only the worker that drew this index touches the slot, and the vector no
        // longer grows.
        Pair& pair = pairs[i];
        // The first matching entry that completes wins. Road and class are compared before the
        // simulation, so entries for other slots cost next to nothing.
        for (const HouseProgram& listed : earlier.programs)
          if (listed.road == pair.road->wireName && listed.vehicleType == pair.type &&
              SimulateRun(catalogue, *pair.road, listed.vehicle, listed.program, 60).accepted) {
            pair.found = listed;
            ++kept;
            break;
          }
        if (!pair.found) pair.found = DeriveHouseProgram(catalogue, *pair.road, pair.type, tries);
      }
    });
  for (std::thread& thread : pool) thread.join();

  std::vector<HouseProgram> programs;
  int asReference = 0;
  for (const Pair& pair : pairs) {
    if (!pair.found) {
      // What the reference solution does with the class's first vehicle, for the designer.
      std::string why = "no vehicle of the class";
      // A negative value means that the road forces no vehicle; otherwise it is an index into the
      // vehicle list.
      const int forced = catalogue.Content().packs[static_cast<std::size_t>(pair.road->pack)]
                             .roads[static_cast<std::size_t>(pair.road->road)].forceVehicleType;
      if (forced >= 0) why = "the road is driven with " + catalogue.Content().vehicles.vehicles[static_cast<std::size_t>(forced)].name + " only";
      // Skipped when a vehicle is forced, as the reason is already known. Otherwise the first
      // vehicle of the class drives the reference solution and gives the reason; if the class has
      // none, the initial text stands.
      for (std::size_t v = 0; forced < 0 && v < catalogue.Content().vehicles.vehicles.size(); ++v)
        if (catalogue.Content().vehicles.vehicles[v].type == pair.type) {
          const std::string reference = catalogue.Content().packs[static_cast<std::size_t>(pair.road->pack)]
                                            .roads[static_cast<std::size_t>(pair.road->road)].reference.program;
          why = VerifyRun(catalogue, {pair.road, static_cast<int>(v), reference, 60.0f}).reason;
          break;
        }
      std::printf("none found: %s, class %d (the reference solution: %s)\n", pair.road->name.c_str(), pair.type, why.c_str());
      continue;
    }
    const auto& content = catalogue.Content();
    // Compares the program text only, so a program kept from the file can count here as well and
    // the two figures in the summary may overlap.
    if (pair.found->program ==
        content.packs[static_cast<std::size_t>(pair.road->pack)].roads[static_cast<std::size_t>(pair.road->road)].reference.program)
      ++asReference;
    programs.push_back(*pair.found);
  }
  // Only filled slots are passed on: a listed program that no longer completes and found no
  // replacement is not among them.
  if (!WriteHousePrograms(file, programs))
    return std::fprintf(stderr, "voltrix-house-runs: cannot write %s\n", file.string().c_str()), 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu of %zu roads and classes have a house program (%d the reference solution itself, %d kept from the file),"
              " %.0f s; wrote %s\n",
              programs.size(), pairs.size(), asReference, kept.load(), seconds, file.string().c_str());
  return 0;
}
