#pragma once
// Command-line handling shared by the executables: one-line errors and exit code 2 for bad
// arguments, help on --help.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

namespace voltrix::app {

/// Exit codes of the executables.
enum ExitCode : int { kOk = 0, kFailed = 1, kBadArguments = 2 };

/// Parses the command line; on a parse error prints one line naming what is wrong and gives
/// kBadArguments, on --help prints the help and gives kOk; -1 when the program should go on.
inline int Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::string message = error.what();
    for (char& c : message)
      if (c == '\n') c = ' ';
    while (!message.empty() && message.back() == ' ') message.pop_back();
    std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), message.c_str());
    return kBadArguments;
  }
  return -1;
}

/// Prints a one-line failure under the program's name (also from a subcommand) and gives
/// kFailed.
inline int Fail(const CLI::App& app, const std::string& message) {
  const CLI::App* root = &app;
  while (root->get_parent()) root = root->get_parent();
  std::fprintf(stderr, "%s: %s\n", root->get_name().c_str(), message.c_str());
  return kFailed;
}

}  // namespace voltrix::app
