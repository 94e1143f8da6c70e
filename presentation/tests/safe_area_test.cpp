// Keeping the interface clear of the screen's edges: the player's margin choice, the fixed
// margin of very wide screens, and the fit to the safe area.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/screen.h"
#include "presentation/safe_area.h"

namespace voltrix {
namespace {

// Each test works on one zone stretched over a 1280 × 720 canvas. Its right and top edges start
// with insets of their own, so a margin that overwrites them instead of adding to them is noticed.
class SafeAreas : public ::testing::Test {
 protected:
  SafeAreas() {
    // The constructor's own load may already count here, so tests compare `loads` with an earlier
    // reading and not with 0.
    SceneManager::Register("Menu", [this](Scene&) { loads += 1; });
    SceneManager::LoadMain("Menu");
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>()->sizeDelta = {1280, 720};
    GameObject* zoneObject = GameObject::Create("UiZone", &canvas->transform());
    zone = zoneObject->AddComponent<RectTransform>();
    zone->anchorMin = {0, 0};
    zone->anchorMax = {1, 1};
    zone->SetOffsetMin({0, 0});
    zone->SetOffsetMax({-10, -20});
  }
  ~SafeAreas() override {
    // Orientation and screen size are global and are put back for the next test.
    Desktop::SetOrientation(ScreenOrientation::LandscapeLeft);
    Screen::SetSize(1280, 720);
  }
  // Builds the margin option while it is inactive and shows it only when its fields are set, so
  // that it wakes with its zone, amounts and titles in place. A choice a test wants applied must
  // be stored before this call.
  AndroidNotch* Notch(std::vector<float> amounts) {
    GameObject* panel = GameObject::Create("MarginOption");
    panel->SetActive(false);
    AndroidNotch* notch = panel->AddComponent<AndroidNotch>();
    notch->uiZone = zone;
    notch->offsetAmounts = std::move(amounts);
    notch->uiTitles = {"None", "Some", "More"};
    notch->uiTitle = GameObject::Create("Title")->AddComponent<Text>();
    notch->padding1 = GameObject::Create("Padding1");
    notch->padding2 = GameObject::Create("Padding2");
    notch->padding1->SetActive(false);
    notch->padding2->SetActive(false);
    panel->SetActive(true);
    driver.RunFrames(1);
    return notch;
  }

  ScratchStore store{"safe-area"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  RectTransform* zone = nullptr;
  int loads = 0;
};

TEST_F(SafeAreas, TheMarginStepsRoundItsChoicesAndIsStored) {
  ASSERT_TRUE(Prefs().SetInt("AndroidMargins", 2));
  AndroidNotch* notch = Notch({0, 40, 80});
  // The stored 2 is an index into the amounts {0, 40, 80}, hence 80.
  EXPECT_EQ(zone->OffsetMin().x, 80.0f);
  EXPECT_EQ(notch->uiTitle->text, "More");
  EXPECT_TRUE(notch->padding1->ActiveSelf());
  notch->ChangeMargins();
  // 2 + 1 is past the last of the three choices, so the step comes round to 0.
  EXPECT_EQ(notch->currentMargin, 0);
  EXPECT_EQ(Prefs().GetInt("AndroidMargins"), 0);
  EXPECT_EQ(zone->OffsetMin(), glm::vec2(0, 0));
  EXPECT_EQ(zone->OffsetMax(), glm::vec2(-10, -20)) << "the other edges keep their own insets";
  EXPECT_TRUE(notch->padding1->ActiveSelf()) << "fillers stay once shown";
  notch->ChangeMargins();
  EXPECT_EQ(zone->OffsetMin().x, 40.0f);
  EXPECT_EQ(notch->uiTitle->text, "Some");
}

TEST_F(SafeAreas, AStoredChoiceThisBuildDoesNotOfferIsNoMargin) {
  ASSERT_TRUE(Prefs().SetInt("AndroidMargins", 9));
  AndroidNotch* notch = Notch({0, 40, 80});
  // Only 0 to 2 exist here, so 9 falls back to the first choice and its amount of 0.
  EXPECT_EQ(notch->currentMargin, 0);
  EXPECT_EQ(zone->OffsetMin().x, 0.0f);
}

TEST_F(SafeAreas, TurningTheScreenMovesTheMarginToTheOtherEdgeWithinAFrame) {
  ASSERT_TRUE(Prefs().SetInt("AndroidMargins", 1));
  Notch({0, 40, 80});
  EXPECT_EQ(zone->OffsetMin().x, 40.0f);
  Desktop::SetOrientation(ScreenOrientation::LandscapeRight);
  driver.RunFrames(1);
  EXPECT_EQ(zone->OffsetMin().x, 0.0f);
  // The right edge already had an inset of 10, and the margin adds to it: -10 - 40 = -50. Turning
  // back must give exactly -10 again, so the margin may not build up with each turn.
  EXPECT_EQ(zone->OffsetMax().x, -50.0f) << "the right edge in by 40 from its own inset";
  Desktop::SetOrientation(ScreenOrientation::LandscapeLeft);
  driver.RunFrames(1);
  EXPECT_EQ(zone->OffsetMin().x, 40.0f);
  EXPECT_EQ(zone->OffsetMax().x, -10.0f);
}

TEST_F(SafeAreas, ClosingThePanelAfterAChangeReloadsTheGameOnce) {
  AndroidNotch* notch = Notch({0, 40, 80});
  const int before = loads;
  notch->gameObject().SetActive(false);
  driver.RunFrames(1);
  EXPECT_EQ(loads, before) << "no change, no reload";
  // The panel has been closed once without a change, so the reload counted below can only come
  // from the step made after this reopening.
  notch->gameObject().SetActive(true);
  notch->ChangeMargins();
  notch->gameObject().SetActive(false);
  driver.RunFrames(2);
  EXPECT_EQ(loads, before + 1);
}

TEST_F(SafeAreas, OnlyAScreenWiderThanTwoToOneGetsTheFixedMargin) {
  struct Case {
    int width, height;
    bool applied;
  };
  // The ratios are about 2.17, 1.78, 2.37 and 1.78, so two cases lie on each side of 2.
  for (const Case& c : {Case{2436, 1125, true}, Case{1334, 750, false}, Case{2560, 1080, true}, Case{1920, 1080, false}}) {
    SCOPED_TRACE(c.width);
    Screen::SetSize(c.width, c.height);
    // The previous case may have moved the zone, so each one starts from the same insets.
    zone->SetOffsetMin({0, 0});
    zone->SetOffsetMax({-10, -20});
    GameObject* holder = GameObject::Create("WideScreen");
    holder->SetActive(false);
    iPhoneNotch* wide = holder->AddComponent<iPhoneNotch>();
    wide->uiZone = zone;
    wide->offsetAmount = 30.0f;
    holder->SetActive(true);
    driver.RunFrames(1);
    EXPECT_EQ(wide->Enabled(), c.applied);
    // The one amount is used for both the left and the bottom edge, which gives (30, 30). On a
    // narrower screen the component ends up disabled and the zone stays untouched.
    EXPECT_EQ(zone->OffsetMin(), c.applied ? glm::vec2(30, 30) : glm::vec2(0, 0));
    Destroy(holder);
    // This frame lets the destroyed holder go before the next case makes its own.
    driver.RunFrames(1);
  }
}

TEST_F(SafeAreas, TheSafeAreaIsTheWholeDrawableAreaAndKeepsSixHundredUnitsOfHeight) {
  Screen::SetSize(1920, 1080);
  SafeArea* fit = GameObject::Create("Safe")->AddComponent<SafeArea>();
  fit->safeArea = zone;
  driver.RunFrames(1);
  // Anchors from 0 to 1 on both axes mean that nothing is cut off on any side, in keeping with the
  // area of 1920 × 1080 read below.
  EXPECT_EQ(zone->anchorMin, glm::vec2(0, 0));
  EXPECT_EQ(zone->anchorMax, glm::vec2(1, 1));
  EXPECT_EQ(fit->referenceResolution, glm::vec2(800, 600));
  const PixelRect area = Desktop::SafeArea();
  EXPECT_EQ(area.width, 1920.0f);
  EXPECT_EQ(area.height, 1080.0f);
}

}  // namespace
}  // namespace voltrix
