#pragma once
// Which solutions a road keeps: for each vehicle the record holders for fewest commands and
// shortest time. A finished run replaces the records it beats instead of growing the set.
#include <string>
#include <vector>

namespace voltrix {

/// What a finished run does to the set.
enum class SolutionAction {
  Add,               ///< appended as a new entry
  Replace,           ///< written over entry `target`, keeping its place
  RemoveAndReplace,  ///< entry `removed` goes, then `target` (its index after the removal) is replaced
  Nothing,           ///< the set is unchanged
};

/// The outcome of weighing a run, with the rule (1 to 11) of the decision table that matched.
struct SolutionDecision {
  int rule = 0;
  SolutionAction action = SolutionAction::Nothing;
  int target = -1;
  int removed = -1;
};

/// Weighs a run of `commands` commands and `time` seconds with `vehicle` against `solutions`
/// (records, auto-save entry included). Only the same vehicle's solution records take part;
/// records whose command or time field does not read as a number are left out of the weighing
/// (and kept), so one damaged record never costs the player a new solution.
///
/// C is the entry with the fewest commands c, T the one with the smallest time tb (the first in
/// list order among equals); n and t are the run's. First match wins:
///  1 no entry: add.  2 C = T, t < tb, n ≤ c: replace it.  3 C = T, t < tb, n > c: add.
///  4 C = T, t = tb, n < c: replace it.  5 C = T, t > tb, n < c: add.  6 t < tb, n > c: replace T.
///  7 t = tb, n < T's count: replace T.  8 n < c, t > tb: replace C.
///  9 n = c, C's time > t written in two decimals and read back: replace C.
///  10 n < c, t < tb: remove C, then replace T.  11 otherwise nothing.
/// Times are compared unrounded against the two-decimal times read back; only rule 9 rounds t.
SolutionDecision WeighSolution(const std::vector<std::string>& solutions, const std::string& vehicle,
                               int commands, float time);

/// Applies `decision` to the parallel lists, with `record` and `program` for the new entry.
/// Returns the index of the added entry for Add, else -1.
int ApplySolution(const SolutionDecision& decision, std::vector<std::string>& solutions,
                  std::vector<std::string>& programs, const std::string& record,
                  const std::string& program);

/// The stored text of the set: every entry but the auto-save one, as its fields 1 to 3 from
/// `solutions` and its program from `programs`, joined with "_".
std::string StoredSolutionsText(const std::vector<std::string>& solutions,
                                const std::vector<std::string>& programs);

}  // namespace voltrix
