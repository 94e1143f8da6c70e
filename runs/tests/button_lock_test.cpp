// The award lock of a menu button and its daily-challenge reminder badge.
#include "runs/button_lock.h"

#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "runs/challenge_day.h"
#include "runs/tests/menu_fixture.h"

namespace voltrix::test {
namespace {

// Noon UTC of 17 December 2026 and of 5 March 2026.
constexpr long long kDecember17 = 1797508800;
constexpr long long kMarch5 = 1772712000;

// The identifier is the day, a colon and the month as plain numbers, so 5 March gives "5:3" and
// not "05:03". The cases 31:1 and 1:10 would show a swapped order or an added zero.
TEST(ChallengeDay, IdentifierIsDayColonMonthUnpadded) {
  struct Case {
    int day, month;
    const char* id;
  };
  for (const Case& c : {Case{17, 12, "17:12"}, Case{5, 3, "5:3"}, Case{31, 1, "31:1"}, Case{1, 10, "1:10"}}) {
    LocalDateTime date;
    date.year = 2026;
    date.day = c.day;
    date.month = c.month;
    EXPECT_EQ(ChallengeDayId(date), c.id) << c.day << "/" << c.month;
  }
}

// The holder stays inactive while its lock is wired, because the lock reads the store when it is
// shown. A test first writes its stored values, then shows the holder with SetActive or Reshow and
// looks at the cover, the button and the badge.
class LockedButton : public MenuWorld {
 protected:
  LockedButton() {
    SetToday(kDecember17);
    holder = GameObject::Create("ChallengeButton");
    holder->SetActive(false);
    lock = holder->AddComponent<ButtonLock>();
    lock->cover = GameObject::Create("Cover");
    lock->cover->SetActive(false);
    lock->awardReminder = GameObject::Create("Reminder");
    lock->awardReminder->SetActive(false);
    button = GameObject::Create("Button")->AddComponent<Button>();
    lock->button = button;
    lock->rewardText = GameObject::Create("RewardText")->AddComponent<Text>();
    // A marker text: an unlocked refresh must leave it alone, while a locked one replaces it with
    // a count such as "3/10".
    lock->rewardText->text = "untouched";
    lock->rewardAmount = 10;
  }
  bool Covered() const { return lock->cover->ActiveSelf(); }
  bool Reminding() const { return lock->awardReminder->ActiveSelf(); }

  GameObject* holder = nullptr;
  ButtonLock* lock = nullptr;
  Button* button = nullptr;
};

// The button is locked while the awards are below the amount. 9 of 10 is still locked, 10 of 10 is
// open, and an amount of 0 is open even with no awards.
TEST_F(LockedButton, AwardsAgainstTheAmountDecideTheLock) {
  struct Case {
    int awards, amount;
    bool locked;
    const char* text;  // the reward text after the refresh
  };
  const Case cases[] = {
      {3, 10, true, "3/10"},    {0, 1, true, "0/1"},          {9, 10, true, "9/10"},
      {10, 10, false, "untouched"}, {25, 10, false, "untouched"}, {0, 0, false, "untouched"},
  };
  for (const Case& c : cases) {
    SetInt("Awards", c.awards);
    lock->rewardAmount = c.amount;
    lock->rewardText->text = "untouched";
    // Start from the opposite state, so a refresh that does nothing shows.
    lock->cover->SetActive(!c.locked);
    button->interactable = c.locked;
    Reshow(holder);
    EXPECT_EQ(Covered(), c.locked) << c.awards << " of " << c.amount;
    EXPECT_EQ(button->interactable, !c.locked) << c.awards << " of " << c.amount;
    EXPECT_EQ(lock->rewardText->text, c.text) << c.awards << " of " << c.amount;
  }
}

TEST_F(LockedButton, LockedButtonIgnoresClicksUntilTheTotalIsReachedAndItIsShownAgain) {
  int clicks = 0;
  button->onClick.AddListener([&clicks] { ++clicks; });
  SetInt("Awards", 8);
  holder->SetActive(true);
  // Click reports false while locked and must not reach the listener, which the final count of one
  // click confirms.
  EXPECT_FALSE(button->Click());
  SetInt("Awards", 12);
  EXPECT_FALSE(button->Click());  // the store is read when shown, not on every click
  Reshow(holder);
  EXPECT_FALSE(Covered());
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

// Nothing is written under "Awards" here, so the missing total has to count as 0 against the
// fixture's amount of 10.
TEST_F(LockedButton, MissingAwardsReadAsNone) {
  holder->SetActive(true);
  EXPECT_TRUE(Covered());
  EXPECT_EQ(lock->rewardText->text, "0/10");
}

// The badge goes away only when the stored text equals today's identifier exactly. On 5 March
// "5:3" hides it, but the padded "05:03" does not, and neither does an empty text or a swapped
// "12:17".
TEST_F(LockedButton, ReminderStaysUntilTodaysChallengeIsFinished) {
  struct Case {
    long long today;
    const char* lastCompleted;
    bool reminding;
  };
  const Case cases[] = {
      {kDecember17, "17:12", false}, {kDecember17, "16:12", true}, {kDecember17, "", true},
      {kDecember17, "12:17", true},  {kMarch5, "5:3", false},      {kMarch5, "05:03", true},
      {kMarch5, "17:12", true},
  };
  for (const Case& c : cases) {
    SetToday(c.today);
    SetString("LastCompletedChallenge", c.lastCompleted);
    lock->awardReminder->SetActive(!c.reminding);
    Reshow(holder);
    EXPECT_EQ(Reminding(), c.reminding) << "finished \"" << c.lastCompleted << "\" on " << TodayChallengeId();
  }
}

TEST_F(LockedButton, ReminderComesBackOnANewDay) {
  SetString("LastCompletedChallenge", "17:12");
  holder->SetActive(true);
  EXPECT_FALSE(Reminding());
  // This is 86400 seconds after kDecember17, so the identifier becomes "18:12" and the stored
  // "17:12" no longer matches.
  SetToday(1797595200);  // 18 December
  Reshow(holder);
  EXPECT_TRUE(Reminding());
}

}  // namespace
}  // namespace voltrix::test
