// voltrix-sim program: reads a program text the way the game does and prints what it read.
#include <cstdio>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/sim_command.h"
#include "programs/program_report.h"

namespace voltrix::app {

namespace {

std::function<int()> SetupProgram(CLI::App& command) {
  auto text = std::make_shared<std::string>();
  command.add_option("--text", *text, "program text, e.g. \"0,1,3,0:2,0.66,1.5,3:\"")->required();
  return [text] {
    // A text that stops reading part way is still an answer, not a failure: exit 0.
    std::printf("%s\n", ProgramReport(*text).c_str());
    return static_cast<int>(kOk);
  };
}

const SimCommandRegistration kProgram{
    {"program", "reads a program text as the game does and prints the commands as JSON", SetupProgram}};

}  // namespace

}  // namespace voltrix::app
