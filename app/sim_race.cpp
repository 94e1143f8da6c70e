// voltrix-sim race: a multiplayer race without a window, as the game plays one: the opponent for
// the road and vehicle class asked of the opponent service, its recorded program replayed beside
// the player's run, the totals compared, and a personal best uploaded. Prints the race as JSON.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "online/headless_race.h"
#include "platform/util/log.h"

namespace voltrix::app {

namespace {

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "voltrix-sim: %s\n", message.c_str());
  return kBadArguments;
}

std::function<int()> SetupRace(CLI::App& command) {
  auto options = std::make_shared<RaceOptions>();
  RaceOptions& o = *options;
  command.add_option("--pack", o.pack, "pack: object name, shown name or number from 0")->required();
  command.add_option("--road", o.road, "road: name or number in the pack from 0")->required();
  command.add_option("--vehicle", o.vehicle, "vehicle name or number in the catalogue")->required();
  command.add_option("--program", o.program, "program text, \"type,amount,time,programType:\" per command")
      ->required();
  command.add_option("--write-seconds", o.writeSeconds, "seconds spent writing the program before PLAY")
      ->check(CLI::Range(0.0f, 86400.0f))
      ->required();
  command.add_option("--server", o.serverUrl, "address of the game's services (http://HOST:PORT)")->required();
  command.add_option("--prefs", o.prefsFile, "preference store to read and write the progress in");
  command.add_option("--content", o.contentFolder, "content folder (default: the game's own)");
  command.add_option("--name", o.name, "race name (default: the stored one, or a new Player name)");
  command.add_option("--max-seconds", o.maxSeconds, "simulated seconds before the run ends undecided")
      ->check(CLI::Range(0.02f, 3600.0f));
  command.add_option("--timeout", o.timeoutSeconds, "seconds to wait for each service")
      ->check(CLI::Range(0.1, 600.0));
  return [options]() -> int {
    Log::SetStderr(false);
    const RaceReport report = RunRace(*options);
    Log::SetStderr(true);
    if (!report.error.empty()) return BadArguments(report.error);
    std::printf("%s\n", RaceReportJson(report).c_str());
    if (!report.raceError.empty()) return kFailed;
    if (!report.saved) {
      std::fflush(stdout);
      std::fprintf(stderr, "voltrix-sim: race result not saved: %s\n", report.saveError.c_str());
      return kFailed;
    }
    return kOk;
  };
}

const SimCommandRegistration kRace{
    {"race", "races a program on a road against an opponent from the services and prints the race", SetupRace}};

}  // namespace

}  // namespace voltrix::app
