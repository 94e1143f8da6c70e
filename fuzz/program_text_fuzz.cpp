// Fuzz target for the readers of player and network text: program text, solution records and
// a road's stored solutions. Any input must read without a crash, and what was read must write
// back as text that reads again without an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/util/number_text.h"
#include "programs/program_report.h"
#include "programs/program_text.h"
#include "programs/solution_set.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzProgram(std::string_view text) {
  const voltrix::ProgramRead read = voltrix::ReadProgram(text);
  const std::string written = voltrix::WriteProgram(read.commands);
  const voltrix::ProgramRead again = voltrix::ReadProgram(written);
  Check(!again.error);
  Check(again.commands.size() == read.commands.size());
  for (std::size_t i = 0; i < read.commands.size(); ++i) {
    Check(again.commands[i].type == read.commands[i].type);
    Check(again.commands[i].programType == read.commands[i].programType);
    Check(again.commands[i].amount ==
          voltrix::ParseFloat(voltrix::FormatGeneral(read.commands[i].amount)));
    Check(again.commands[i].time == voltrix::ParseFloat(voltrix::FormatGeneral(read.commands[i].time)));
  }
  if (read.error) Check(!read.error->Describe().empty());
  Check(nlohmann::json::accept(voltrix::ProgramReport(text)));
}

void FuzzSolutions(std::string_view text) {
  std::vector<std::string> records = voltrix::SplitSolutions(text);
  std::vector<std::string> programs;
  for (const std::string& record : records) {
    const voltrix::SolutionRead read = voltrix::ReadSolutionRecord(record);
    Check(read.record.has_value() != read.error.has_value());
    if (read.record) {
      const std::string rebuilt = voltrix::WriteSolutionRecord(
          read.record->vehicle, read.record->commands, read.record->time, read.record->program);
      Check(voltrix::ReadSolutionRecord(rebuilt).record.has_value());
    }
    programs.emplace_back(voltrix::RecordField(record, 4).value_or(""));
  }
  // Weighing a new run against whatever is stored never indexes outside the lists.
  const std::string vehicle(voltrix::RecordField(text, 1).value_or("Rover"));
  const int commands = static_cast<int>(text.size() % 7);
  const float time = static_cast<float>(text.size() % 13) * 0.5f;
  const voltrix::SolutionDecision decision = voltrix::WeighSolution(records, vehicle, commands, time);
  voltrix::ApplySolution(decision, records, programs, "Rover;1;1.00;0,1,3,0:", "0,1,3,0:");
  Check(records.size() == programs.size());
  const std::string stored = voltrix::StoredSolutionsText(records, programs);
  static_cast<void>(voltrix::SplitSolutions(stored));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzProgram(text);
  FuzzSolutions(text);
  return 0;
}
