/*
 * Decides what a finished run does to a road's solutions and carries it out. WeighSolution only
 * reads the list and answers with positions in it, so ApplySolution must be given that same list,
 * unchanged in between. Records and their programs sit in two parallel lists that have to change
 * in step. StoredSolutionsText then builds the text to save from both.
 */
#include "programs/solution_set.h"

#include <optional>

#include "platform/util/number_text.h"
#include "programs/program_text.h"

namespace voltrix {

namespace {

// `index` is the position in the whole list, not among this vehicle's entries, so decisions apply
// directly to the caller's lists.
struct Weighed {
  int index;
  int commands;
  float time;
};

std::vector<Weighed> SameVehicleEntries(const std::vector<std::string>& solutions,
                                        const std::string& vehicle) {
  std::vector<Weighed> entries;
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    const std::string& record = solutions[i];
    if (IsAutoSaveRecord(record) || RecordField(record, 1) != vehicle) continue;
    const SolutionRead read = ReadSolutionRecord(record);
    if (!read.record) continue;
    entries.push_back({static_cast<int>(i), read.record->commands, read.record->time});
  }
  return entries;
}

// Gives a run's time the rounding a stored time already has: 12.004 becomes 12.00 and so does not
// beat a stored 12.00.
float TwoDecimals(float time) { return ParseFloat(FormatFixed2(time)).value_or(time); }

}  // namespace

SolutionDecision WeighSolution(const std::vector<std::string>& solutions, const std::string& vehicle,
                               int n, float t) {
  const std::vector<Weighed> same = SameVehicleEntries(solutions, vehicle);
  if (same.empty()) return {1, SolutionAction::Add};
  Weighed fewest = same.front();
  Weighed fastest = same.front();
  for (const Weighed& e : same) {
    // Strict comparisons keep the first entry among equals.
    if (e.commands < fewest.commands) fewest = e;
    if (e.time < fastest.time) fastest = e;
  }
  const int c = fewest.commands;
  const float tb = fastest.time;
  const bool one = fewest.index == fastest.index;
  const int C = fewest.index;
  const int T = fastest.index;
  if (one && t < tb && n <= c) return {2, SolutionAction::Replace, C};
  if (one && t < tb && n > c) return {3, SolutionAction::Add};
  if (one && t == tb && n < c) return {4, SolutionAction::Replace, C};
  if (one && t > tb && n < c) return {5, SolutionAction::Add};
  // With C at 3 commands and 12.00 and T at 5 commands and 10.00, a run of 4 commands in 9.00
  // lands here and takes T's place.
  if (t < tb && n > c) return {6, SolutionAction::Replace, T};
  if (t == tb && n < fastest.commands) return {7, SolutionAction::Replace, T};
  if (n < c && t > tb) return {8, SolutionAction::Replace, C};
  if (n == c && fewest.time > TwoDecimals(t)) return {9, SolutionAction::Replace, C};
  // Rule 2 has to stand before this one. If one entry were both C and T, removing it would leave
  // `target` pointing at another entry or past the end.
  if (n < c && t < tb) {
    // T moves down one place when C stood before it.
    return {10, SolutionAction::RemoveAndReplace, C < T ? T - 1 : T, C};
  }
  return {11, SolutionAction::Nothing};
}

int ApplySolution(const SolutionDecision& decision, std::vector<std::string>& solutions,
                  std::vector<std::string>& programs, const std::string& record,
                  const std::string& program) {
  switch (decision.action) {
    case SolutionAction::Add:
      solutions.push_back(record);
      programs.push_back(program);
      return static_cast<int>(solutions.size()) - 1;
    case SolutionAction::RemoveAndReplace:
      // Erased before the write, because `target` already counts without the removed entry.
      solutions.erase(solutions.begin() + decision.removed);
      programs.erase(programs.begin() + decision.removed);
      [[fallthrough]];
    case SolutionAction::Replace:
      solutions[static_cast<std::size_t>(decision.target)] = record;
      programs[static_cast<std::size_t>(decision.target)] = program;
      return -1;
    case SolutionAction::Nothing:
      return -1;
  }
  return -1;
}

std::string StoredSolutionsText(const std::vector<std::string>& solutions,
                                const std::vector<std::string>& programs) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    // Skipping by index keeps each later record paired with its own program.
    if (IsAutoSaveRecord(solutions[i])) continue;
    std::string rebuilt;
    for (int field = 1; field <= 3; ++field) {
      rebuilt += std::string(RecordField(solutions[i], field).value_or(""));
      rebuilt += ';';
    }
    // A record without a matching program is stored with an empty field 4 instead of reading past
    // the end of `programs`.
    rebuilt += i < programs.size() ? programs[i] : std::string();
    records.push_back(std::move(rebuilt));
  }
  return JoinSolutions(records);
}

}  // namespace voltrix
