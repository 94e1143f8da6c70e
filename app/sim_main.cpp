// voltrix-sim: the game without a window. Each subcommand lives in a sim_*.cpp file of its own.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "app/cli.h"
#include "app/sim_command.h"

namespace voltrix::app {

namespace {
std::vector<SimCommand>& Registry() {
  // Built on first use, because the registering constants in other files are constructed before
  // main in no fixed order between files.
  static std::vector<SimCommand> commands;
  return commands;
}
}  // namespace

SimCommandRegistration::SimCommandRegistration(SimCommand command) {
  Registry().push_back(std::move(command));
}

std::vector<SimCommand> SimCommands() {
  // A sorted copy: registration order can change with linking, while help and the
  // unknown-subcommand error should list names in a steady order.
  std::vector<SimCommand> sorted = Registry();
  std::sort(sorted.begin(), sorted.end(),
            [](const SimCommand& a, const SimCommand& b) { return a.name < b.name; });
  return sorted;
}

}  // namespace voltrix::app

int main(int argc, char** argv) {
  using namespace voltrix::app;
  CLI::App app("Voltrix without a window: runs programs on roads and renders pictures.",
               "voltrix-sim");
  app.require_subcommand(1);
  std::map<CLI::App*, std::function<int()>> runners;
  for (const SimCommand& command : SimCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    // Every setup runs, chosen or not, since options must be declared before parsing.
    runners[sub] = command.setup(*sub);
  }
  // CLI11 would call a mistyped subcommand "no subcommand at all"; say which word is wrong.
  const bool known =
      argc > 1 && std::any_of(runners.begin(), runners.end(),
                              [&](const auto& entry) { return entry.first->check_name(argv[1]); });
  // Words that start with a dash, such as --help, are left to CLI11, as is an empty command line.
  if (argc > 1 && argv[1][0] != '-' && !known) {
    std::string names;
    for (const SimCommand& command : SimCommands())
      names += (names.empty() ? "" : ", ") + command.name;
    std::fprintf(stderr, "voltrix-sim: unknown subcommand \"%s\" (known: %s)\n", argv[1],
                 names.c_str());
    return kBadArguments;
  }
  // Zero or more ends the program with that exit code; a negative code lets the chosen subcommand
  // run.
  if (const int code = Parse(app, argc, argv); code >= 0) return code;
  for (auto& [sub, run] : runners)
    if (sub->parsed()) return run();
  return kBadArguments;
}
