// voltrix-sim pin-references: plays the reference solution of every road of the packs and pins
// what each run came to (its steps and a hash of the car's final state) in the goldens file
// beside the packs, which the tests hold every build to. Run it after a deliberate change to
// the physics, the cars or the roads. A reference that no longer earns all three awards is
// listed; its road's time goal moves only where a designer names the road with --retune.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/sim_command.h"
#include "content/content_loader.h"
#include "platform/util/log.h"
#include "runs/reference_goldens.h"

namespace voltrix::app {

namespace {

struct PinArguments {
  std::string contentFolder;
  bool check = false;
  std::vector<std::string> retune;
};

// The share of the time goal a reference must take at least, so the time award asks for thought.
constexpr float kTightestShare = 0.92f;
// A retuned goal: the reference's time with this much to spare, up to the next tenth.
constexpr float kRetuneSpare = 0.2f;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A failure that is no fault of the arguments: one line on stderr and exit code 1.
int Failure(const std::string& message) {
  std::fprintf(stderr, "voltrix-sim: %s\n", message.c_str());
  return kFailed;
}

float RetunedGoal(float time) { return std::ceil((time + kRetuneSpare) * 10.0f - 1e-3f) / 10.0f; }

// The pack file whose objectName is the pack's.
std::filesystem::path PackFile(const std::filesystem::path& folder, const std::string& objectName) {
  std::error_code problem;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "packs", problem)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("\"objectName\": \"" + objectName + "\"") != std::string::npos) return entry.path();
  }
  return {};
}

int Pin(const PinArguments& args) {
  Log::SetStderr(false);
  const std::filesystem::path folder = args.contentFolder.empty() ? ContentFolder() : std::filesystem::path(args.contentFolder);
  const GameContentRead read = LoadGameContent(folder);
  if (!read.content) return Failure(read.error);
  const GameContent& content = *read.content;

  // Every name given to --retune must be a road of the packs.
  std::set<std::string> retune;
  for (const std::string& name : args.retune) {
    bool known = false;
    for (const PackContent& pack : content.packs)
      for (const RoadContent& road : pack.roads) known = known || Lower(road.name) == Lower(name);
    if (!known) {
      std::fprintf(stderr, "voltrix-sim: --retune names no road of the packs: \"%s\"\n", name.c_str());
      return kBadArguments;
    }
    retune.insert(Lower(name));
  }

  const std::filesystem::path goldensFile = ReferenceGoldensFile(folder);
  std::vector<ReferenceGolden> pinned;
  if (std::filesystem::exists(goldensFile)) {
    ReferenceGoldensRead old = ReadReferenceGoldens(goldensFile);
    if (!old.error.empty()) return Failure(old.error);
    pinned = std::move(old.goldens);
  }
  auto pinnedOf = [&](const std::string& pack, const std::string& road) -> const ReferenceGolden* {
    for (const ReferenceGolden& g : pinned)
      if (g.pack == pack && g.road == road) return &g;
    return nullptr;
  };

  std::vector<ReferenceGolden> goldens;
  int changed = 0, added = 0, unsolved = 0, retuned = 0;
  std::printf("%-6s %-18s %-8s %8s %6s %6s  %-16s %s\n", "pack", "road", "outcome", "time", "goal", "steps",
              "state", "golden");
  for (const PackContent& pack : content.packs) {
    for (const RoadContent& road : pack.roads) {
      const ReferencePlay play = PlayReference(pack, road, folder);
      if (!play.error.empty())
        return Failure(pack.objectName + " / " + road.name + ": " + play.error);
      goldens.push_back(play.golden);
      const ReferenceGolden* before = pinnedOf(pack.objectName, road.name);
      const char* verdict = !before ? "new" : *before == play.golden ? "same" : "changed";
      if (!before) {
        ++added;
      } else if (!(*before == play.golden)) {
        ++changed;
      }
      std::printf("%-6s %-18s %-8s %7.2fs %5.1fs %6d  %s %s\n", pack.objectName.c_str(), road.name.c_str(),
                  play.outcome.c_str(), static_cast<double>(play.time), static_cast<double>(road.goalTime),
                  play.golden.steps, play.golden.state.c_str(), verdict);
      if (play.outcome != "complete") {
        std::printf("    the reference no longer completes its road: its program needs a designer\n");
        ++unsolved;
        continue;
      }
      const bool timeFits = play.time <= road.goalTime && play.time > road.goalTime * kTightestShare;
      if (play.allAwards && timeFits) continue;
      const float goal = RetunedGoal(play.time);
      if (!retune.count(Lower(road.name))) {
        std::printf("    the time goal no longer fits the reference (%.2f s against %.1f s); "
                    "with --retune \"%s\" it becomes %.1f s\n",
                    static_cast<double>(play.time), static_cast<double>(road.goalTime), road.name.c_str(),
                    static_cast<double>(goal));
        ++unsolved;
        continue;
      }
      if (args.check) {
        ++unsolved;
        continue;
      }
      std::string error;
      const std::filesystem::path file = PackFile(folder, pack.objectName);
      if (file.empty()) return Failure("no pack file holds " + pack.objectName);
      if (!SetRoadGoalTime(file, road.name, goal, error)) return Failure(error);
      std::printf("    time goal retuned: %.1f s -> %.1f s in %s\n", static_cast<double>(road.goalTime),
                  static_cast<double>(goal), file.filename().string().c_str());
      ++retuned;
    }
  }
  // Goldens of roads the packs no longer hold go too.
  const int dropped = static_cast<int>(pinned.size()) - (static_cast<int>(goldens.size()) - added);
  const bool stale = changed > 0 || added > 0 || dropped > 0;
  if (args.check) {
    std::printf("%zu reference runs against %s: %d changed, %d not pinned, %d pinned for no road\n",
                goldens.size(), goldensFile.string().c_str(), changed, added, dropped);
    return stale || unsolved ? kFailed : kOk;
  }
  if (stale) {
    const std::filesystem::path temporary = goldensFile.string() + ".new";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << ReferenceGoldensJson(goldens);
      if (!out.flush()) return Failure(temporary.string() + ": cannot be written");
    }
    std::error_code problem;
    std::filesystem::rename(temporary, goldensFile, problem);
    if (problem) return Failure(goldensFile.string() + ": cannot be replaced");
  }
  std::printf("%zu reference runs pinned in %s: %d changed, %d new, %d dropped; %d time goals retuned, "
              "%d need a designer\n",
              goldens.size(), goldensFile.string().c_str(), changed, added, dropped, retuned, unsolved);
  return unsolved ? kFailed : kOk;
}

std::function<int()> SetupPin(CLI::App& command) {
  auto args = std::make_shared<PinArguments>();
  command.add_option("--content", args->contentFolder, "content folder (default: the game's own)");
  command.add_flag("--check", args->check, "compare with the pinned goldens and change nothing; exit 1 on a difference");
  command.add_option("--retune", args->retune,
                     "road whose time goal moves to fit its reference when it no longer does (repeatable)");
  return [args] { return Pin(*args); };
}

const SimCommandRegistration kPin{
    {"pin-references",
     "plays every road's reference solution and pins its steps and final car state beside the packs", SetupPin}};

}  // namespace

}  // namespace voltrix::app
