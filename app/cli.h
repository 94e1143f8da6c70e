#pragma once
// Command-line handling shared by the executables: one-line errors and exit code 2 for bad
// arguments, help on --help.
#include <cctype>
#include <cstdio>
#include <utility>
#include <filesystem>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

namespace voltrix::app {

/// Exit codes of the executables (the same in both): kFailed also for broken content and for
/// progress that could not be saved, kBadArguments for a command line that names something
/// wrong (an unknown flag, a folder where a file belongs).
enum ExitCode : int { kOk = 0, kFailed = 1, kBadArguments = 2 };

/// Why `path` cannot be read as the file a `flag` names, or empty: a folder, a missing file, or
/// something that is not a regular file (a FIFO would block the reader for ever).
inline std::string FileArgumentProblem(const std::string& flag, const std::string& path) {
  std::error_code problem;
  const std::filesystem::file_status status = std::filesystem::status(path, problem);
  if (std::filesystem::is_directory(status)) return flag + ": " + path + " is a folder, not a file";
  if (!std::filesystem::exists(status)) return flag + ": " + path + " does not exist";
  if (!std::filesystem::is_regular_file(status)) return flag + ": " + path + " is not a regular file";
  return {};
}

/// The first word of the command line that looks like a flag and that neither the program nor
/// the subcommand it names knows, with the command it was given to ("voltrix-sim program");
/// empty when every flag is known.
inline std::pair<std::string, std::string> UnknownFlag(CLI::App& app, int argc, char** argv) {
  CLI::App* current = &app;
  std::string command = app.get_name();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-' || (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.'))
    {
      for (CLI::App* sub : current->get_subcommands([](CLI::App*) { return true; }))
        if (sub->check_name(word)) {
          current = sub;
          command += " " + word;
          break;
        }
      continue;
    }
    const std::string name = word.substr(0, word.find('='));
    bool known = false;
    for (CLI::App* owner = current; owner && !known; owner = owner->get_parent())
      known = owner->get_option_no_throw(name) != nullptr;
    if (!known) return {name, command};
  }
  return {};
}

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
    // CLI11 checks required options before unexpected ones; a mistyped flag is the real news.
    if (const auto [flag, command] = UnknownFlag(app, argc, argv); !flag.empty()) {
      std::fprintf(stderr, "%s: %s is not an option of %s\n", app.get_name().c_str(), flag.c_str(),
                   command.c_str());
      return kBadArguments;
    }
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
