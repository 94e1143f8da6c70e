// The menus' award displays against the stores the award step of a real run writes.
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "effects/pulse_ui.h"
#include "runs/awards_display.h"
#include "runs/button_lock.h"
#include "runs/tests/menu_fixture.h"
#include "runs/tests/tracker_fixture.h"
#include "runs/text_from_prefs.h"

namespace voltrix::test {
namespace {

class DisplaysAfterRun : public TrackerWorld {
 protected:
  DisplaysAfterRun() {
    builder->goalTypes[0].stopTime = 0.0f;
    Goal({0, 0, 0});

    menu = GameObject::Create("Menu");
    menu->SetActive(false);
    display = menu->AddComponent<AwardsDisplay>();
    display->awardText = GameObject::Create("Total", &menu->transform())->AddComponent<Text>();
    jingle = JingleSource();
    display->jingleSource = jingle;
    lock = menu->AddComponent<ButtonLock>();
    lock->cover = GameObject::Create("Cover", &menu->transform());
    lock->button = GameObject::Create("Challenge", &menu->transform())->AddComponent<Button>();
    lock->rewardText = GameObject::Create("Needed", &menu->transform())->AddComponent<Text>();
    lock->rewardAmount = 3;

    // A label on the level screen that is visible during the run, following the total.
    reader = GameObject::Create("TotalReader")->AddComponent<TextFromPrefs>();
    reader->texts.push_back(GameObject::Create("TotalLabel")->AddComponent<Text>());
    reader->value = "Awards";
    reader->updateTime = 0.25f;
  }
  /// A successful run whose timer reads `time` at the end, to the end of its award step.
  void Complete(float time, int commands) {
    Play(commands);
    code->spawned = false;
    code->timer = time;
    ASSERT_TRUE(RunUntilAwarded());
  }
  void ShowMenu() {
    menu->SetActive(false);
    menu->SetActive(true);
  }

  GameObject* menu = nullptr;
  AwardsDisplay* display = nullptr;
  AudioSource* jingle = nullptr;
  ButtonLock* lock = nullptr;
  TextFromPrefs* reader = nullptr;
};

TEST_F(DisplaysAfterRun, MenuAnnouncesTheAwardsOfTheRunAndOpensWhatTheyUnlock) {
  ShowMenu();
  driver.RunFrames(60);
  ASSERT_EQ(display->awardText->text, "0");
  ASSERT_EQ(lock->rewardText->text, "0/3");
  ASSERT_FALSE(lock->button->interactable);
  menu->SetActive(false);

  Complete(7.5f, 3);  // all three awards
  ShowMenu();
  EXPECT_EQ(display->awardText->text, "0");
  EXPECT_TRUE(lock->button->interactable);
  EXPECT_FALSE(lock->cover->ActiveSelf());
  EXPECT_EQ(StartsDuring(driver, *jingle, 55), 1);
  EXPECT_EQ(display->awardText->text, "3");
}

TEST_F(DisplaysAfterRun, ARunThatEarnsNothingLeavesTheMenuQuiet) {
  Complete(7.5f, 3);
  ShowMenu();
  ASSERT_EQ(StartsDuring(driver, *jingle, 55), 1);
  menu->SetActive(false);

  Complete(6.0f, 3);  // a better time, but every award of the road is held already
  ShowMenu();
  EXPECT_EQ(display->awardText->text, "3");
  EXPECT_EQ(StartsDuring(driver, *jingle, 55), 0);
  EXPECT_EQ(display->awardText->text, "3");
}

TEST_F(DisplaysAfterRun, LabelFollowsTheTotalWithinItsPeriodOfTheAwardStep) {
  driver.RunFrames(2);
  ASSERT_EQ(reader->texts[0]->text, "0");
  Play(9);  // over the command goal: two awards
  code->spawned = false;
  code->timer = 7.5f;
  ASSERT_TRUE(driver.RunUntil([&] { return store.Store().GetInt("Awards") == 2; }, 100));
  driver.RunFrames(13);  // 0.26 s
  EXPECT_EQ(reader->texts[0]->text, "2");
}

}  // namespace
}  // namespace voltrix::test
