// The menu's award total: the last seen total first, the true one a second later, and the
// jingle and pulse only when the total grew since the player last saw it.
#include "runs/awards_display.h"

#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "effects/pulse_ui.h"
#include "runs/tests/menu_fixture.h"

namespace voltrix::test {
namespace {

class AwardsShown : public MenuWorld {
 protected:
  AwardsShown() {
    panel = GameObject::Create("AwardsPanel");
    // Inactive before the display is added, so nothing runs until a test has filled the store and
    // shows the panel.
    panel->SetActive(false);
    display = panel->AddComponent<AwardsDisplay>();
    display->awardText = GameObject::Create("AwardText", &panel->transform())->AddComponent<Text>();
    // A text the display would not write itself, so a total that is read later must have come from
    // it.
    display->awardText->text = "-";
    GameObject* icon = GameObject::Create("AwardIcon", &panel->transform());
    image = icon->AddComponent<UiImage>();
    // Hidden at first, so Pulsing can turn true only through a pulse.
    icon->SetActive(false);
    PulseUI* pulse = GameObject::Create("AwardPulse", &panel->transform())->AddComponent<PulseUI>();
    pulse->pulseImage = image;
    // Long enough, 50 frames at this fixture's 0.1 s a frame, for a pulse to be still running when
    // a test looks.
    pulse->animTime = 5.0f;
    display->awardPulse = pulse;
    jingle = JingleSource();
    display->jingleSource = jingle;
  }
  const std::string& Shown() const { return display->awardText->text; }
  bool Pulsing() const { return image->gameObject().ActiveSelf(); }

  GameObject* panel = nullptr;
  AwardsDisplay* display = nullptr;
  UiImage* image = nullptr;
  AudioSource* jingle = nullptr;
};

TEST_F(AwardsShown, GrownTotalShowsTheOldOneForASecondThenAnnouncesTheNewOne) {
  SetInt("LastAwards", 4);
  SetInt("Awards", 7);
  panel->SetActive(true);
  EXPECT_EQ(Shown(), "4");
  // Nine frames are 0.9 s, just before the reveal; the two further down bring it to 1.1 s, just
  // after.
  EXPECT_EQ(StartsDuring(driver, *jingle, 9), 0);
  EXPECT_EQ(Shown(), "4");
  EXPECT_FALSE(Pulsing());
  // The last seen total is stored at the reveal, not when the panel opens.
  EXPECT_EQ(Int("LastAwards"), 4);

  EXPECT_EQ(StartsDuring(driver, *jingle, 2), 1);
  EXPECT_EQ(Shown(), "7");
  EXPECT_TRUE(jingle->IsPlaying());
  EXPECT_TRUE(Pulsing());
  EXPECT_EQ(Int("LastAwards"), 7);
}

TEST_F(AwardsShown, UnchangedTotalIsShownWithoutJingleOrPulse) {
  SetInt("LastAwards", 5);
  SetInt("Awards", 5);
  panel->SetActive(true);
  // Two seconds, well past the moment at which a grown total would be announced.
  EXPECT_EQ(StartsDuring(driver, *jingle, 20), 0);
  EXPECT_EQ(Shown(), "5");
  EXPECT_FALSE(Pulsing());
}

TEST_F(AwardsShown, FreshStoreShowsNoAwardsAndStaysQuiet) {
  panel->SetActive(true);
  // Neither key has been stored, and both read as 0, so there is no growth to announce.
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(StartsDuring(driver, *jingle, 20), 0);
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(Int("LastAwards"), 0);
}

TEST_F(AwardsShown, GrowthIsAnnouncedOnceAndNotAgainWhenShownLater) {
  SetInt("LastAwards", 1);
  SetInt("Awards", 3);
  panel->SetActive(true);
  ASSERT_EQ(StartsDuring(driver, *jingle, 15), 1);
  Reshow(panel);
  EXPECT_EQ(Shown(), "3");  // the last seen total is the new one now
  EXPECT_EQ(StartsDuring(driver, *jingle, 15), 0);
  EXPECT_EQ(Shown(), "3");
}

TEST_F(AwardsShown, HiddenBeforeTheRevealKeepsTheGrowthForTheNextShow) {
  SetInt("LastAwards", 2);
  SetInt("Awards", 6);
  panel->SetActive(true);
  driver.RunFrames(5);
  panel->SetActive(false);
  // Hiding the panel after 0.5 s drops the pending reveal: two more seconds pass without a jingle,
  // and the stored total stays at 2.
  EXPECT_EQ(StartsDuring(driver, *jingle, 20), 0);
  EXPECT_EQ(Int("LastAwards"), 2);

  panel->SetActive(true);
  EXPECT_EQ(Shown(), "2");
  // The second starts over on the new show, so 11 frames are needed again despite the five run
  // before.
  EXPECT_EQ(StartsDuring(driver, *jingle, 11), 1);
  EXPECT_EQ(Shown(), "6");
  EXPECT_EQ(Int("LastAwards"), 6);
}

TEST_F(AwardsShown, RevealWaitsForASecondOfScaledGameTime) {
  SetInt("Awards", 2);
  Time::SetTimeScale(0.5f);
  panel->SetActive(true);
  driver.RunFrames(15);  // 0.75 s of game time
  EXPECT_EQ(Shown(), "0");
  // At half speed each frame adds 0.05 s of game time, so 25 frames reach 1.25 s; in unscaled time
  // the reveal would have come before the first check.
  driver.RunFrames(10);
  EXPECT_EQ(Shown(), "2");
  // The scale is global and would otherwise slow the tests that follow.
  Time::SetTimeScale(1.0f);
}

TEST_F(AwardsShown, WithoutSoundOrPulseTheTotalStillUpdates) {
  // Both handles are optional: the total and the stored value must still change at the reveal.
  display->jingleSource = nullptr;
  display->awardPulse = nullptr;
  SetInt("Awards", 9);
  panel->SetActive(true);
  driver.RunFrames(11);
  EXPECT_EQ(Shown(), "9");
  EXPECT_EQ(Int("LastAwards"), 9);
}

}  // namespace
}  // namespace voltrix::test
