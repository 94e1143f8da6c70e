/*
 * Covers the choice of the daily road, the countdown to midnight, the daily challenge screen and
 * the parsing of a local time. A date becomes a seed, which draws a pack and road, and an
 * identifier, which the screen compares with the stored last played and last completed days. Those
 * two comparisons decide between offering play, offering another try and showing the stored
 * result. Starting a run stores the day at once and counts down before it clicks the real play
 * button. The screen tests pin the date and must write the store before showing the screen.
 */
#include "runs/daily_challenge.h"

#include <ctime>

#include "platform/audio/audio_source.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "runs/level_select.h"
#include "runs/challenge_day.h"
#include "runs/tests/menu_fixture.h"

namespace voltrix {
namespace {

// The seed is the day, month and year written one after another without padding: 5, 3 and 2026
// give 532026, and 17, 12 and 2026 give 17122026.
TEST(DailyDraw, TheFifthOfMarchAndOtherDays) {
  struct Case {
    LocalDateTime date;
    int seed;
    const char* id;
  };
  const Case cases[] = {
      {{2026, 3, 5}, 532026, "5:3"},
      {{2026, 12, 17}, 17122026, "17:12"},
      {{2027, 1, 1}, 112027, "1:1"},
      {{2026, 12, 31}, 31122026, "31:12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailySeed(c.date), c.seed);
    EXPECT_EQ(ChallengeDayId(c.date), c.id);
  }
}

// The pinned results would change if the draw came to rest on something that varies between
// builds, such as the standard library's distributions, whose output the C++ standard leaves to
// each library.
TEST(DailyDraw, TheSameDayDrawsTheSameRoadOnEveryBuild) {
  // The shipped catalogue's shape: packs 0 to 3 of 10, 10, 10 and 8 roads, drawn from packs 0 to 2.
  const std::vector<int> packs = {0, 1, 2};
  // The counts are indexed by pack number. Pack 3 has a count too but is not in the list to draw
  // from, so a drawn pack of 3 is an error.
  const std::vector<int> roads = {10, 10, 10, 8};
  struct Case {
    int seed;
    DailyRoad road;
  };
  const Case pinned[] = {{532026, {0, 7}}, {17122026, {2, 5}}, {112027, {2, 2}}};
  for (const Case& c : pinned) {
    const DailyRoad drawn = DrawDailyRoad(c.seed, packs, roads);
    EXPECT_EQ(drawn.pack, c.road.pack) << c.seed;
    EXPECT_EQ(drawn.road, c.road.road) << c.seed;
  }
  // Every draw lies inside the catalogue, and a month of days visits more than one pack.
  std::vector<int> seen(4, 0);
  for (int day = 1; day <= 31; ++day) {
    const DailyRoad drawn = DrawDailyRoad(DailySeed({2026, 1, day}), packs, roads);
    ASSERT_TRUE(drawn.pack >= 0 && drawn.pack <= 2);
    // The pack is checked first because it is the index here, and a failed ASSERT ends the test
    // before a bad index is used.
    ASSERT_TRUE(drawn.road >= 0 && drawn.road < roads[static_cast<std::size_t>(drawn.pack)]);
    ++seen[static_cast<std::size_t>(drawn.pack)];
  }
  // The product is above zero only if packs 0, 1 and 2 were each drawn at least once in the 31
  // days.
  EXPECT_GT(seen[0] * seen[1] * seen[2], 0);
  // With no pack to draw from, the result is pack -1, which a caller has to check before using it
  // as an index.
  EXPECT_EQ(DrawDailyRoad(1, {}, roads).pack, -1);
}

// The input is seconds since midnight. 79471 leaves 86400 - 79471 = 6929 seconds, or 1:55:29,
// without padding. A whole day left shows as 0:0:0 and not 24:0:0. The halves fit rounding to the
// even second: 0.5 counts as 0 and 1.5 as 2.
TEST(DailyTime, TheCountDownToMidnight) {
  struct Case {
    float seconds;
    const char* shown;
  };
  const Case cases[] = {{0.0f, "0:0:0"},       {86400.0f, "0:0:0"},    {0.5f, "0:0:0"},
                        {1.0f, "23:59:59"},    {1.5f, "23:59:58"},     {86399.6f, "0:0:0"},
                        {86399.0f, "0:0:1"},   {79471.0f, "1:55:29"},  {61491.0f, "6:55:9"}};
  for (const Case& c : cases) EXPECT_EQ(DailyTime::Remainder(c.seconds), c.shown) << c.seconds;
}

class DailyScreenTest : public test::MenuWorld {
 protected:
  DailyScreenTest() {
    // Noon UTC is still 5 March in zones from 12 hours behind to just under 12 hours ahead, so
    // "5:3" holds on machines in different zones.
    SetToday(1772712000);  // 5 March 2026, noon UTC
    screen = GameObject::Create("Daily");
    screen->SetActive(false);
    daily = screen->AddComponent<DailyChallenge>();
    const auto label = [](const char* name) { return GameObject::Create(name)->AddComponent<Text>(); };
    daily->playButton = GameObject::Create("Play");
    daily->tryAgainButton = GameObject::Create("TryAgain");
    // Hidden at first, so a test that finds it active knows that the screen turned it on.
    daily->tryAgainButton->SetActive(false);
    daily->backButton = GameObject::Create("Back");
    daily->readyText = label("Ready");
    daily->completeTime = label("CompleteTime");
    daily->completeCommands = label("CompleteCommands");
    daily->award1Text = label("Award1Text");
    daily->award2Text = label("Award2Text");
    Handle<UiImage>* icons[] = {&daily->award1, &daily->award2, &daily->award3, &daily->award4};
    for (Handle<UiImage>* icon : icons) {
      UiImage* image = GameObject::Create("Award")->AddComponent<UiImage>();
      image->color = kUnlit;
      *icon = image;
    }
    LevelSelect* selection = GameObject::Create("LevelSelect")->AddComponent<LevelSelect>();
    selection->awardColor = kEarned;
    daily->levelSelect = selection;
    daily->beeper = test::JingleSource();
    daily->realPlayButton = GameObject::Create("RealPlay")->AddComponent<Button>();
    // Records when the countdown pressed the button; -1 means that it has not happened yet.
    daily->realPlayButton->onClick.AddListener([this] { clickedAt = Time::GameTime(); });
  }
  // Clears the wall clock so that a pinned date does not carry over into later tests of the same
  // process.
  ~DailyScreenTest() override { Time::SetWallClock({}); }
  static constexpr glm::vec4 kUnlit{0.3f, 0.3f, 0.3f, 1.0f};
  static constexpr glm::vec4 kEarned{1.0f, 0.8f, 0.1f, 1.0f};

  GameObject* screen = nullptr;
  DailyChallenge* daily = nullptr;
  float clickedAt = -1.0f;
};

TEST_F(DailyScreenTest, ANewDayOffersPlay) {
  SetString("LastPlayedChallenge", "4:3");
  SetString("LastCompletedChallenge", "4:3");
  screen->SetActive(true);
  EXPECT_TRUE(daily->playButton->ActiveSelf());
  EXPECT_FALSE(daily->tryAgainButton->ActiveSelf());
}

TEST_F(DailyScreenTest, TodaysStoredResultWithItsAwards) {
  struct Case {
    const char* time;
    bool allLit;
  };
  for (const Case c : {Case{"54.20s", true}, Case{"DNF", false}}) {
    SetString("LastPlayedChallenge", "5:3");
    SetString("LastCompletedChallenge", "5:3");
    SetString("ChallengeTime", c.time);
    SetString("ChallengeCommands", c.allLit ? "7" : "DNF");
    // The successful case lights all four icons, so they are dimmed before the DNF case, which
    // must light the first and leave the fourth unlit.
    for (const Handle<UiImage>* icon : {&daily->award1, &daily->award2, &daily->award3, &daily->award4})
      (*icon)->color = kUnlit;
    Reshow(screen);
    EXPECT_FALSE(daily->playButton->ActiveSelf());
    EXPECT_TRUE(daily->tryAgainButton->ActiveSelf());
    EXPECT_EQ(daily->readyText->text, "Daily Challenge Complete! \nCheck back tomorrow for a new challenge!");
    EXPECT_EQ(daily->completeTime->text, c.time);
    EXPECT_EQ(daily->completeCommands->text, c.allLit ? "7" : "DNF");
    EXPECT_EQ(daily->award1->color, kEarned);
    EXPECT_EQ(daily->award4->color, c.allLit ? kEarned : kUnlit);
  }
}

// Played today but with no completed day stored: this is the state left by a run that was started
// and then abandoned.
TEST_F(DailyScreenTest, PlayedButUnfinishedTodayOffersTryAgain) {
  SetString("LastPlayedChallenge", "5:3");
  screen->SetActive(true);
  EXPECT_FALSE(daily->playButton->ActiveSelf());
  EXPECT_TRUE(daily->tryAgainButton->ActiveSelf());
}

TEST_F(DailyScreenTest, ReadyThreeTwoOneThenTheChallengeStarts) {
  screen->SetActive(true);
  daily->StartRun();
  EXPECT_FALSE(daily->backButton->ActiveSelf());
  EXPECT_EQ(store.Store().GetString("LastPlayedChallenge"), "5:3") << "marked as played as it starts";
  const float started = Time::GameTime();
  std::vector<std::pair<std::string, int>> shown;  // text and tenths of a second after the start
  // Read before any frame has run, so StartRun itself must already have set "Ready".
  std::string last = daily->readyText->text;
  shown.emplace_back(last, 0);
  // The click ends the loop; the 50 frames stop it if the click never comes.
  for (int frame = 0; frame < 50 && clickedAt < 0.0f; ++frame) {
    driver.RunFrames(1);
    if (daily->readyText->text != last) {
      last = daily->readyText->text;
      // Rounding to whole tenths takes out the float error of the summed frame times, so one
      // second compares exactly as 10.
      shown.emplace_back(last, static_cast<int>(std::lround((Time::GameTime() - started) * 10.0f)));
    }
  }
  const std::vector<std::pair<std::string, int>> expected = {{"Ready", 0}, {"3", 10}, {"2", 20}, {"1", 30}};
  EXPECT_EQ(shown, expected);
  EXPECT_NEAR(clickedAt - started, 4.0f, 0.11f);
  EXPECT_EQ(daily->beeper->Pitch(), DailyChallenge::kGoPitch);
}

}  // namespace
}  // namespace voltrix

namespace voltrix {
namespace {

TEST(LocalClock, ReadsALocalTimeOrSaysItIsNone) {
  const auto at = ParseLocalTime("2026-03-05 23:59:58");
  ASSERT_TRUE(at);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(*at);
  // Converting back with the machine's own zone makes the check hold wherever it runs.
  std::tm local{};
  localtime_r(&seconds, &local);
  EXPECT_EQ(local.tm_mday, 5);
  EXPECT_EQ(local.tm_hour, 23);
  EXPECT_EQ(local.tm_sec, 58);
  EXPECT_TRUE(ParseLocalTime("2026-03-05"));
  // A date alone is accepted, but a time needs its seconds and a space before it. Impossible
  // dates, hour 24 and unpadded numbers are refused rather than carried over into a neighbouring
  // day.
  for (const char* bad : {"2026-02-30 10:00:00", "2026-03-05 24:00:00", "2026-3-5 10:00:00", "5 March", "",
                          "2026-03-05T10:00:00", "2026-03-05 10:00"})
    EXPECT_FALSE(ParseLocalTime(bad)) << bad;
}

}  // namespace
}  // namespace voltrix
