// Labels that follow one integer of the preference store.
#include "runs/text_from_prefs.h"

#include "platform/widgets/text.h"
#include "runs/tests/menu_fixture.h"

namespace voltrix::test {
namespace {

// Two labels under one panel, followed by a component on that same panel. Nothing is read until a
// test runs its first frame, so a test may still change `value` or `updateTime` before then.
class PrefsLabels : public MenuWorld {
 protected:
  PrefsLabels() {
    panel = GameObject::Create("WinsPanel");
    reader = panel->AddComponent<TextFromPrefs>();
    for (const char* name : {"Wins", "WinsShadow"}) {
      Text* label = GameObject::Create(name, &panel->transform())->AddComponent<Text>();
      // No integer prints as a lone dash, so a label that was never written can't pass for one
      // that was.
      label->text = "-";
      reader->texts.push_back(label);
    }
    reader->value = "MultiplayerWins";
    reader->updateTime = 0.5f;
  }
  std::string Shown(std::size_t i = 0) const { return reader->texts[i]->text; }

  GameObject* panel = nullptr;
  TextFromPrefs* reader = nullptr;
};

TEST_F(PrefsLabels, EveryLabelShowsTheStoredIntegerFromTheFirstFrame) {
  struct Case {
    int stored;
    const char* shown;
  };
  // Each case needs a component of its own, because `Start` runs once. The last case rules out
  // digit grouping such as 1,234,567.
  for (const Case& c : {Case{7, "7"}, Case{0, "0"}, Case{-3, "-3"}, Case{1234567, "1234567"}}) {
    SetInt("MultiplayerWins", c.stored);
    GameObject* fresh = GameObject::Create("Fresh");
    TextFromPrefs* copy = fresh->AddComponent<TextFromPrefs>();
    Text* a = GameObject::Create("A", &fresh->transform())->AddComponent<Text>();
    Text* b = GameObject::Create("B", &fresh->transform())->AddComponent<Text>();
    copy->texts = {a, b};
    copy->value = "MultiplayerWins";
    driver.RunFrames(1);
    EXPECT_EQ(a->text, c.shown);
    EXPECT_EQ(b->text, c.shown);
    Destroy(fresh);
  }
}

TEST_F(PrefsLabels, MissingKeyShowsZero) {
  reader->value = "NoSuchKey";
  driver.RunFrames(1);
  EXPECT_EQ(Shown(0), "0");
  EXPECT_EQ(Shown(1), "0");
}

TEST_F(PrefsLabels, FollowsTheStoreEveryUpdateTime) {
  SetInt("MultiplayerWins", 2);
  driver.RunFrames(1);
  ASSERT_EQ(Shown(), "2");
  SetInt("MultiplayerWins", 3);
  driver.RunFrames(3);  // 0.3 s: the next read is not due yet
  EXPECT_EQ(Shown(), "2");
  // Now 0.6 s after the first read, so the one due at 0.5 s has run.
  driver.RunFrames(3);
  EXPECT_EQ(Shown(), "3");
  SetInt("MultiplayerWins", 4);
  driver.RunFrames(6);
  EXPECT_EQ(Shown(), "4");
  EXPECT_EQ(Shown(1), "4");
}

TEST_F(PrefsLabels, KeepsReadingWhileHiddenSoTheNextShowIsCurrent) {
  driver.RunFrames(1);
  // The reader sits on the panel it hides, so its deferred call has to go on while its own object
  // is inactive.
  panel->SetActive(false);
  SetInt("MultiplayerWins", 11);
  driver.RunFrames(6);
  EXPECT_EQ(Shown(), "11");
}

TEST_F(PrefsLabels, NoPeriodReadsEveryFrame) {
  // Set before the first frame, since `Start` already issues a deferred call with the period it
  // finds.
  reader->updateTime = 0.0f;
  driver.RunFrames(1);
  for (int wins = 1; wins <= 3; ++wins) {
    SetInt("MultiplayerWins", wins);
    driver.RunFrames(1);
    EXPECT_EQ(Shown(), std::to_string(wins));
  }
}

TEST_F(PrefsLabels, AGoneLabelIsSkippedAndTheOthersStillFollow) {
  driver.RunFrames(1);
  Destroy(&reader->texts[0]->gameObject());
  SetInt("MultiplayerWins", 5);
  driver.RunFrames(6);
  // The emptied handle stays in the list, so the second label is still index 1.
  EXPECT_EQ(reader->texts[0].Get(), nullptr);
  EXPECT_EQ(Shown(1), "5");
}

TEST_F(PrefsLabels, UpdateValueReadsAtOnceWhenCalled) {
  driver.RunFrames(1);
  SetInt("MultiplayerWins", 8);
  reader->UpdateValue();
  EXPECT_EQ(Shown(), "8");
  SetInt("MultiplayerWins", 9);
  // Reached by the name the constructor registered; no frame runs in between, so the deferred read
  // can't have done it.
  EXPECT_TRUE(reader->SendMessage("UpdateValue"));
  EXPECT_EQ(Shown(1), "9");
}

}  // namespace
}  // namespace voltrix::test
