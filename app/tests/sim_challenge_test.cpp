// voltrix-sim challenge from the outside: arguments, exit codes, and the same road for a date on
// every run.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/outside_run.h"

namespace voltrix {
namespace {

// Starts the simulator and the game with chosen arguments and judges them by exit code, standard
// output and standard error. The simulator tests share a wrapper that supplies the subcommand,
// while the game test at the end calls the inherited runner directly. Refused input must be
// explained in a single error line that names the culprit.
class SimChallenge : public test::OutsideRun {
 protected:
  test::Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), "challenge");
    // The qualified name is needed: this one-argument Run hides the inherited one, which takes the
    // program's path first.
    return OutsideRun::Run(VOLTRIX_SIM_PATH, args);
  }
};

TEST_F(SimChallenge, BadArgumentsGiveOneLineAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{}, "--date"},
      {{"--date", "2026-13-01"}, "2026-13-01"},
      {{"--date", "2026-03-05", "--vehicle", "Hovercraft"}, "Hovercraft"},
      {{"--date", "2026-03-05", "--program", "0,1,x,0:"}, "program"},
      {{"--date", "2026-03-05", "--write-seconds", "-3"}, "--write-seconds"},
      {{"--date", "2026-03-05", "--retry"}, "not been played"},
  };
  // The quoted fragment must turn up in the error line, so failing for some other reason does not
  // pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const test::Outcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

TEST_F(SimChallenge, TheSameDateGivesTheSameRoadOnEveryRun) {
  std::vector<std::string> roads;
  // The repeated date fills roads[0] and roads[1] from two separate runs, so nothing held in
  // memory can make them agree.
  for (const char* date : {"2026-12-17", "2026-12-17", "2026-12-18"}) {
    const test::Outcome o = Run({"--date", date, "--write-seconds", "1000"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    for (const char* field : {"\"challenge\"", "\"pack\"", "\"road\"", "\"roadName\"", "\"outcome\"", "\"time\"",
                              "\"commands\"", "\"awardsGained\"", "\"totals\""})
      EXPECT_NE(o.out.find(field), std::string::npos) << field << " in " << o.out;
    const std::size_t from = o.out.find("\"pack\"");
    // Cuts from "pack" up to "vehicleName", so only that stretch of the output is compared between
    // runs.
    roads.push_back(o.out.substr(from, o.out.find("\"vehicleName\"") - from));
  }
  EXPECT_EQ(roads[0], roads[1]);
  // Pins the draw itself: a changed draw that still repeated itself would pass the equality above
  // but fail here.
  EXPECT_NE(roads[0].find("\"pack\": \"Pack3\", \"packName\""), std::string::npos) << roads[0];
  EXPECT_NE(roads[0].find("\"road\": 5,"), std::string::npos) << roads[0];
}

}  // namespace
}  // namespace voltrix

namespace voltrix {
namespace {

class GameClock : public test::OutsideRun {};

TEST_F(GameClock, ABadStartTimeOrNoWaitingReminderSaysSoInOneLine) {
  // 30 February has the right format but is no calendar day, so checking the format alone would
  // let it through.
  const test::Outcome badNow = Run(VOLTRIX_GAME_PATH, {"--now", "2026-02-30 10:00:00"});
  EXPECT_EQ(badNow.exitCode, 2);
  EXPECT_EQ(test::Lines(badNow.err), 1) << badNow.err;
  EXPECT_NE(badNow.err.find("2026-02-30"), std::string::npos);
  const test::Outcome none = Run(VOLTRIX_GAME_PATH, {"--deliver-reminder", "0", "--prefs", Path("prefs.db")});
  // The arguments are valid here but nothing is waiting, hence 1 rather than the 2 of a bad
  // argument.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(test::Lines(none.err), 1) << none.err;
  EXPECT_NE(none.err.find("no reminder of type 0"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace voltrix
