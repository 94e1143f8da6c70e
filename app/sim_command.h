#pragma once
// voltrix-sim's subcommands: each sim_*.cpp file registers one at start-up.
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace voltrix::app {

/// A subcommand: its name, a one-line description, and a setup that declares its arguments on
/// the given CLI11 subcommand and returns the function that runs it (giving the exit code).
struct SimCommand {
  std::string name;
  std::string description;
  std::function<std::function<int()>(CLI::App& command)> setup;
};

/// Every registered subcommand, sorted by name.
std::vector<SimCommand> SimCommands();

/// Registers a subcommand: `const SimCommandRegistration kMine{{"name", "what it does", Setup}};`
struct SimCommandRegistration {
  explicit SimCommandRegistration(SimCommand command);
};

}  // namespace voltrix::app
