// The daily challenge in the game window, as a player plays it with the clock started on a
// chosen day: the main menu's badge, the daily screen, "Ready" 3 2 1, a program written in the
// editor, the result with its reveal, and back: the badge is gone and today's result shows.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/tests/outside_run.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/window.h"

namespace voltrix {
namespace {

class DailyWindow : public test::OutsideRun {};

TEST_F(DailyWindow, AWholeDailyChallengeFromTheMenuAndBack) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  {
    // Enough awards to open the daily challenge.
    PreferenceStore store(Path("prefs.db"));
    ASSERT_TRUE(store.SetInt("Awards", 3));
  }
  // 7 March 2026 draws the first road of the first pack: forward for 3 s twice, then brake,
  // stops in its zone. The frames leave room for a slow machine: every wait is in game time.
  std::ofstream(Path("script.txt")) << "20 dump " << Path("menu.json") << "\n"
                                    << "21 press DailyButton\n"
                                    << "30 dump " << Path("daily.json") << "\n"
                                    << "31 press DailyPlayButton\n"
                                    << "33 dump " << Path("ready.json") << "\n"
                                    << "330 dump " << Path("level.json") << "\n"
                                    << "331 press AddButton\n"
                                    << "335 press AddButton\n"
                                    << "340 press TypeBrake\n"
                                    << "345 press AddButton\n"
                                    << "350 press playButton\n"
                                    << "1050 dump " << Path("result.json") << "\n"
                                    << "1051 press ChallengeDailyButton\n"
                                    << "1070 dump " << Path("back.json") << "\n"
                                    << "1071 press DailyBackButton\n"
                                    << "1090 dump " << Path("menu-after.json") << "\n";
  const test::Outcome o = Run(VOLTRIX_GAME_PATH, {"--now", "2026-03-07 10:00:00", "--prefs", Path("prefs.db"), "--script",
                                                  Path("script.txt"), "--fps", "60", "--quality", "Low"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const auto dump = [&](const char* name) { return test::ReadAll(Path(name)); };
  const auto has = [](const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; };

  EXPECT_TRUE(has(dump("menu.json"), "\"DailyReminderText\"")) << "today's challenge waits: the badge shows";
  const std::string daily = dump("daily.json");
  EXPECT_TRUE(has(daily, "\"screen\": \"daily\"")) << daily;
  EXPECT_TRUE(has(daily, "First Drive")) << daily;
  EXPECT_TRUE(has(daily, "\"DailyPlayButton\"")) << daily;
  EXPECT_TRUE(has(dump("ready.json"), "\"Ready\"")) << dump("ready.json");
  const std::string level = dump("level.json");
  EXPECT_TRUE(has(level, "\"screen\": \"level\"")) << level;
  EXPECT_TRUE(has(level, "\"ChallengeTimerText\"")) << "the challenge's clock is up";

  const std::string result = dump("result.json");
  EXPECT_TRUE(has(result, "CHALLENGE COMPLETE")) << result;
  EXPECT_TRUE(has(result, "\"ResultCommands\", \"text\": \"3\"")) << result;

  const std::string back = dump("back.json");
  EXPECT_TRUE(has(back, "\"screen\": \"daily\"")) << back;
  EXPECT_TRUE(has(back, "Daily Challenge Complete!")) << back;
  EXPECT_TRUE(has(back, "\"DailyCompleteCommands\", \"text\": \"3\"")) << back;
  EXPECT_TRUE(has(back, "\"DailyTryAgainButton\"")) << back;
  EXPECT_FALSE(has(back, "\"DailyPlayButton\"")) << back;
  EXPECT_FALSE(has(dump("menu-after.json"), "\"DailyReminderText\"")) << "the badge is cleared";

  PreferenceStore store(Path("prefs.db"));
  EXPECT_EQ(store.GetInt("Awards"), 7);
  EXPECT_EQ(store.GetString("LastCompletedChallenge"), "7:3");
}

}  // namespace
}  // namespace voltrix
