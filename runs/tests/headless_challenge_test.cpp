/*
 * Plays the daily challenge without a window and checks the road it draws, the awards it pays and
 * the options it refuses. Play() turns a program and a writing time into one attempt, and the
 * attempts of a test share a preference file, so a later one sees what an earlier one stored.
 * Reference() looks up the solution of the road an earlier report names, which is why a first
 * attempt must come before it.
 */
#include "runs/headless_challenge.h"

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "platform/prefs/preference_store.h"
#include "platform/util/log.h"
#include "platform/util/tests/temp_folder.h"

namespace voltrix {
namespace {

class DailyHeadless : public ::testing::Test {
 protected:
  DailyHeadless() { Log::SetStderr(false); }
  ChallengeReport Play(const std::string& program, float writeSeconds, bool retry = false) {
    ChallengeOptions options;
    options.date = "2026-03-05";
    options.program = program;
    options.writeSeconds = writeSeconds;
    options.prefsFile = (folder / "prefs.db").string();
    options.retry = retry;
    // Each call starts from new options, so the preference file is all that carries over between
    // attempts.
    return PlayDailyChallenge(options);
  }
  // The reference solution of the road the day draws.
  std::string Reference(const ChallengeReport& day) {
    const GameContentRead read = LoadGameContent();
    for (const PackContent& pack : read.content->packs)
      if (pack.objectName == day.pack) return pack.roads[static_cast<std::size_t>(day.road)].reference.program;
    // With no pack of that name the result is the empty program, which would stand still rather
    // than finish.
    return {};
  }
  test::TempFolder folder;
};

TEST_F(DailyHeadless, TheFifthOfMarchDrawsItsRoadAndAFailedFirstAttemptGivesOne) {
  // The clock runs out while writing: the empty program is started and stands still.
  const ChallengeReport day = Play("", 1000.0f);
  ASSERT_TRUE(day.Ok()) << day.error;
  EXPECT_EQ(day.challenge, "5:3");
  EXPECT_EQ(day.seed, 532026);
  EXPECT_EQ(day.pack, "Pack1");
  EXPECT_EQ(day.road, 7);
  EXPECT_TRUE(day.forcedStart);
  EXPECT_EQ(day.outcome, "DNF");
  EXPECT_EQ(day.time, "DNF");
  EXPECT_EQ(day.commands, "DNF");
  EXPECT_EQ(day.awardsGained, 1);
  EXPECT_EQ(day.awards, 1);

  // The same day again needs the retry; a success then adds 3.
  const ChallengeReport again = Play(Reference(day), 5.0f);
  EXPECT_NE(again.error.find("--retry"), std::string::npos) << again.error;
  // The refused attempt in between pays nothing: the failed start left 1 award, this success adds
  // 3, and the total is 4.
  const ChallengeReport retried = Play(Reference(day), 5.0f, true);
  ASSERT_TRUE(retried.Ok()) << retried.error;
  EXPECT_EQ(retried.roadName, day.roadName);
  EXPECT_FALSE(retried.forcedStart);
  EXPECT_EQ(retried.outcome, "complete");
  EXPECT_EQ(retried.awardsGained, 3);
  EXPECT_EQ(retried.awards, 4);
  EXPECT_NE(retried.time, "DNF");
  // A successful retry gives nothing more.
  EXPECT_EQ(Play(Reference(day), 2.0f, true).awardsGained, 0);
  PreferenceStore store(folder / "prefs.db");
  EXPECT_EQ(store.GetString("LastCompletedChallenge"), "5:3");
}

TEST_F(DailyHeadless, BadOptionsAreRefusedBeforeAnythingIsPlayed) {
  struct Case {
    // An empty vehicle is no fault in itself: the date, program and writing time cases leave it
    // empty and must be refused for their own reason.
    std::string date, program, vehicle;
    float write;
    std::string named;
  };
  const Case cases[] = {
      {"2026-02-30", "", "", 1.0f, "2026-02-30"},
      {"5 March", "", "", 1.0f, "5 March"},
      {"2026-03-05", "0,1,x,0:", "", 1.0f, "program"},
      {"2026-03-05", "", "Hovercraft", 1.0f, "Hovercraft"},
      {"2026-03-05", "", "", -1.0f, "writing time"},
  };
  for (const Case& c : cases) {
    ChallengeOptions options;
    options.date = c.date;
    options.program = c.program;
    options.vehicle = c.vehicle;
    options.writeSeconds = c.write;
    options.prefsFile = (folder / "bad.db").string();
    const ChallengeReport report = PlayDailyChallenge(options);
    EXPECT_NE(report.error.find(c.named), std::string::npos) << report.error;
  }
  // The cases share one path, so a single check after the loop shows that none of them created the
  // file.
  EXPECT_FALSE(std::filesystem::exists(folder / "bad.db")) << "no store touched";
}

}  // namespace
}  // namespace voltrix
