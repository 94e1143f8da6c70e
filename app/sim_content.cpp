// voltrix-sim content: the content folder read and checked, or rewritten through the writer.
//   content check [--content DIR]   every file read and checked; every problem one line, exit 1
//   content resave --content DIR    every file read and written back in the writer's form
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "content/content_loader.h"
#include "content/content_writer.h"

namespace voltrix::app {

namespace {

struct ContentArguments {
  std::string folder;
};

int Report(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::fprintf(stderr, "voltrix-sim: %s\n", problem.c_str());
  return problems.empty() ? kOk : kFailed;
}

int Check(const ContentArguments& args) {
  const std::filesystem::path folder = args.folder.empty() ? ContentFolder() : std::filesystem::path(args.folder);
  const std::vector<std::string> problems = CheckGameContent(folder);
  if (problems.empty()) {
    const GameContentRead read = LoadGameContent(folder);
    std::size_t roads = 0;
    for (const PackContent& pack : read.content->packs) roads += pack.roads.size();
    std::printf("%s: sound (%zu packs, %zu roads, %zu pieces, %zu vehicles)\n", folder.string().c_str(),
                read.content->packs.size(), roads, read.content->pieces.size(), read.content->vehicles.vehicles.size());
  }
  return Report(problems);
}

int Resave(const ContentArguments& args) {
  const std::vector<std::string> problems = ResaveGameContent(args.folder);
  if (problems.empty()) std::printf("%s: every file written back\n", args.folder.c_str());
  return Report(problems);
}

std::function<int()> SetupContent(CLI::App& command) {
  auto args = std::make_shared<ContentArguments>();
  command.require_subcommand(1);
  CLI::App* check = command.add_subcommand("check", "reads and checks every content file; names every problem");
  check->add_option("--content", args->folder, "content folder (the game's own by default)")
      ->check(CLI::ExistingDirectory);
  CLI::App* resave = command.add_subcommand("resave", "writes every file of a content folder back in the writer's form");
  // The game's own folder is never rewritten by accident: the folder is always named.
  resave->add_option("--content", args->folder, "content folder to rewrite")->required()->check(CLI::ExistingDirectory);
  return [check, args] { return check->parsed() ? Check(*args) : Resave(*args); };
}

const SimCommandRegistration kContent{
    {"content", "checks a content folder, or writes it back through the content writer", SetupContent}};

}  // namespace

}  // namespace voltrix::app
