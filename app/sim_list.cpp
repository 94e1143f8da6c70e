// voltrix-sim list: the level packs with their roads, the vehicles and the catalogue sizes, as
// one JSON object on standard output.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "content/content_loader.h"
#include "levels/level_report.h"

namespace voltrix::app {

namespace {

struct ListArguments {
  std::string content;
};

int RunList(const CLI::App& command, const ListArguments& args) {
  const GameContentRead read = args.content.empty() ? LoadGameContent() : LoadGameContent(args.content);
  if (!read.content) return Fail(command, read.error);
  std::printf("%s\n", LevelListReport(*read.content).c_str());
  return kOk;
}

std::function<int()> SetupList(CLI::App& command) {
  auto args = std::make_shared<ListArguments>();
  command.add_option("--content", args->content, "content folder (the shipped content by default)")
      ->check(CLI::ExistingDirectory);
  return [&command, args] { return RunList(command, *args); };
}

const SimCommandRegistration kList{
    {"list", "prints the level packs, roads and vehicles as one JSON object", SetupList}};

}  // namespace

}  // namespace voltrix::app
