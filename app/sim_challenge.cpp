// voltrix-sim challenge: the offline daily challenge of a date, played without a window as its
// screen plays it, against a store: the day's road, the clock, the run and the awards. Prints
// the result as JSON.
#include <cstdio>
#include <memory>

#include "app/cli.h"
#include "app/sim_command.h"
#include "runs/headless_challenge.h"

namespace voltrix::app {

namespace {

std::function<int()> SetupChallenge(CLI::App& command) {
  auto options = std::make_shared<ChallengeOptions>();
  command.add_option("--date", options->date, "the local calendar day, YYYY-MM-DD")->required();
  command.add_option("--program", options->program, "the program written, \"type,amount,time,programType:\" per command");
  command.add_option("--vehicle", options->vehicle, "vehicle name or number (the day's road's own by default)");
  command.add_option("--write-seconds", options->writeSeconds, "real seconds of writing before play")
      ->check(CLI::Range(0.0f, 3600.0f));
  command.add_option("--prefs", options->prefsFile, "preference store to read and write the progress in");
  command.add_flag("--retry", options->retry, "play again the same day, behind the rewarded advert");
  return [options] {
    const ChallengeReport report = PlayDailyChallenge(*options);
    if (!report.Ok()) {
      std::fprintf(stderr, "voltrix-sim: %s\n", report.error.c_str());
      return static_cast<int>(kBadArguments);
    }
    std::printf("%s\n", ChallengeReportJson(report).c_str());
    return static_cast<int>(kOk);
  };
}

const SimCommandRegistration kChallenge{
    {"challenge", "plays the offline daily challenge of a date and prints the result and awards", SetupChallenge}};

}  // namespace

}  // namespace voltrix::app
