/*
 * Runs WeighSolution and ApplySolution together over a table of stored sets, then checks the rule
 * that matched, the resulting list, the parallel program list and the returned index. Each
 * record's fourth field is a short name that doubles as its program text, which shows whether both
 * lists moved in step. The table reaches all eleven rules, and a separate test covers the text
 * that gets stored.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/program_text.h"
#include "programs/solution_set.h"

namespace voltrix {
namespace {

// A stored record; its program text names it, so the tests can follow entries around.
std::string R(const char* vehicle, int commands, const char* time, const char* name) {
  return std::string(vehicle) + ";" + std::to_string(commands) + ";" + time + ";" + name;
}
const std::string kAuto = "Rover;-;-;autosave";

// `n` and `t` are the run's command count and time, and `after` is the whole list expected once
// the decision is applied, in order.
struct WeighCase {
  const char* what;
  std::vector<std::string> stored;
  int n;
  float t;
  int rule;
  std::vector<std::string> after;  // "NEW" stands for the new run's record
};

class SaveSolutionTable : public ::testing::TestWithParam<WeighCase> {};

TEST_P(SaveSolutionTable, KeepsTheRecordHoldersOfTheVehicle) {
  const WeighCase& c = GetParam();
  std::vector<std::string> solutions = c.stored;
  std::vector<std::string> programs;
  // Builds the parallel list from the records themselves, so record i and program i agree at the
  // start and can be compared again at the end.
  for (const std::string& s : solutions) programs.emplace_back(RecordField(s, 4).value_or(""));
  const std::string record = WriteSolutionRecord("Rover", c.n, c.t, "NEW");
  const SolutionDecision decision = WeighSolution(solutions, "Rover", c.n, c.t);
  EXPECT_EQ(decision.rule, c.rule) << c.what;
  const int added = ApplySolution(decision, solutions, programs, record, "NEW");
  std::vector<std::string> expected;
  for (const std::string& s : c.after) expected.push_back(s == "NEW" ? record : s);
  EXPECT_EQ(solutions, expected) << c.what;
  // An ASSERT, because the loop below indexes `programs` by positions in `solutions`.
  ASSERT_EQ(programs.size(), solutions.size());
  for (std::size_t i = 0; i < solutions.size(); ++i)
    EXPECT_EQ(programs[i], RecordField(solutions[i], 4).value_or("")) << c.what;
  EXPECT_EQ(added, decision.action == SolutionAction::Add ? static_cast<int>(solutions.size()) - 1 : -1);
}

// E alone holds both records of its vehicle, which leads to rules 2 to 5. C and T split them, C
// with the fewest commands and T with the shortest time, which leads to rules 6 to 10.
const std::string E = R("Rover", 5, "10.00", "E");
const std::string C = R("Rover", 3, "12.00", "C");
const std::string T = R("Rover", 5, "10.00", "T");
// Fewer commands and a shorter time than E, C or T, so it would decide the outcome if vehicles
// were mixed up.
const std::string Van = R("Van", 1, "1.00", "van");

// The rule 10 cases check the index shift. For {C, Van, T} the decision removes entry 0 and T
// moves from 2 to 1, giving {Van, NEW}; for {T, C} the removed entry stands after T, so the target
// stays 0. The damaged record has 0 commands and would count as the fewest if it were weighed,
// which would rule out rule 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSolutionTable,
    ::testing::Values(
        WeighCase{"nothing stored", {}, 4, 9.5f, 1, {"NEW"}},
        WeighCase{"only the auto-save and another vehicle", {kAuto, Van}, 9, 99.0f, 1,
                  {kAuto, Van, "NEW"}},
        WeighCase{"faster with fewer commands", {E}, 4, 9.5f, 2, {"NEW"}},
        WeighCase{"faster with as many commands", {E}, 5, 9.99f, 2, {"NEW"}},
        WeighCase{"faster with more commands", {E}, 6, 9.0f, 3, {E, "NEW"}},
        WeighCase{"as fast with fewer commands", {E}, 4, 10.0f, 4, {"NEW"}},
        WeighCase{"slower with fewer commands", {E}, 4, 11.0f, 5, {E, "NEW"}},
        WeighCase{"slower with more commands", {E}, 6, 11.0f, 11, {E}},
        WeighCase{"beats the fastest with more commands than the fewest", {C, T}, 4, 9.0f, 6,
                  {C, "NEW"}},
        WeighCase{"as fast as the fastest with fewer of its commands", {C, T}, 4, 10.0f, 7,
                  {C, "NEW"}},
        WeighCase{"fewest commands but slower than the fastest", {C, T}, 2, 11.0f, 8, {"NEW", T}},
        WeighCase{"as few commands and faster in two decimals", {C, T}, 3, 11.99f, 9, {"NEW", T}},
        WeighCase{"as few commands, not faster in two decimals", {C, T}, 3, 12.004f, 11, {C, T}},
        WeighCase{"beats both, fewest first", {C, T}, 2, 9.0f, 10, {"NEW"}},
        WeighCase{"beats both, fastest first", {T, C}, 2, 9.0f, 10, {"NEW"}},
        WeighCase{"beats both around another vehicle", {C, Van, T}, 2, 9.0f, 10, {Van, "NEW"}},
        WeighCase{"the auto-save entry is never weighed or replaced", {kAuto, E}, 4, 9.5f, 2,
                  {kAuto, "NEW"}},
        WeighCase{"another vehicle's record is never replaced", {Van, E}, 0, 0.5f, 2, {Van, "NEW"}},
        WeighCase{"first among equals holds the record", {R("Rover", 5, "10.00", "a"),
                                                          R("Rover", 5, "10.00", "b")},
                  4, 9.0f, 2, {"NEW", R("Rover", 5, "10.00", "b")}},
        WeighCase{"a damaged record is left out and kept", {R("Rover", 0, "x", "bad"), E}, 4, 9.5f,
                  2, {R("Rover", 0, "x", "bad"), "NEW"}}));

// The record's own "old" must lose to the text in `programs`. The auto-save entry stands first, so
// a program list read without counting it would pair the wrong texts.
TEST(SolutionSet, StoredTextLeavesOutTheAutoSaveAndUsesTheProgramList) {
  const std::vector<std::string> solutions{kAuto, R("Rover", 2, "3.50", "old"), Van};
  const std::vector<std::string> programs{"autosave", "0,1,3,0:", "van"};
  EXPECT_EQ(StoredSolutionsText(solutions, programs), "Rover;2;3.50;0,1,3,0:_Van;1;1.00;van");
  EXPECT_EQ(StoredSolutionsText({kAuto}, {"autosave"}), "");
}

}  // namespace
}  // namespace voltrix
