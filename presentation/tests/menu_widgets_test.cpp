/*
 * Checks sliding menu panels, a pulsing icon and a button label that shifts while pressed, by
 * stepping an engine through frames of fixed length. The panel tests start a slide, run enough
 * frames to pass its duration and compare the position with the rest position plus the slide
 * amount; a slide time of zero needs no frames at all. The pulse tests read opacity and scale at
 * chosen frames. The button tests send presses and releases straight to the button, on a fixture
 * that extends the one for menus.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "presentation/button_text.h"
#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"

namespace voltrix {
namespace {

// The driver holds on to the engine it is given, so the engine has to be declared first.
class MenuWidgetTest : public ::testing::Test {
 protected:
  // A panel under a parent, with its own blocker; the rectangle is the panel's own object.
  MenuSlide* Panel(const char* name, glm::vec3 at, glm::vec3 amount, bool startOpen,
                   float slideTime = 0.5f) {
    // The panel gets a parent of its own so that a test can hide what is above the panel without
    // touching the panel's own active flag.
    GameObject* parent = GameObject::Create(std::string(name) + "Parent");
    GameObject* o = GameObject::Create(name, &parent->transform());
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->SetLocalPosition(at);
    MenuSlide* slide = o->AddComponent<MenuSlide>();
    slide->menu = rect;
    slide->slideAmount = amount;
    slide->slideTime = slideTime;
    slide->startOpen = startOpen;
    // Created outside the panel's hierarchy, so hiding the panel does not change it, and inactive
    // at first, so only a slide can bring it up.
    GameObject* blocker = GameObject::Create(std::string(name) + "Blocker");
    blocker->SetActive(false);
    slide->buttonBlocker = blocker;
    return slide;
  }
  glm::vec3 At(MenuSlide* slide) { return slide->menu->LocalPosition(); }
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};  // 0.02 s frames
};

TEST_F(MenuWidgetTest, ClosedPanelOpensByItsAmountAndHidesAfterClosing) {
  MenuSlide* slide = Panel("panel", {10, 0, 0}, {-300, 0, 0}, false);
  slide->SlideMenu(true);
  EXPECT_TRUE(slide->buttonBlocker->ActiveSelf());
  driver.RunFrames(12);  // 0.24 s of 0.5 s: on the way, blocker up
  EXPECT_GT(At(slide).x, -290.0f);
  EXPECT_LT(At(slide).x, 10.0f);
  EXPECT_TRUE(slide->buttonBlocker->ActiveSelf());
  // That makes 26 frames, or 0.52 s, just past the slide time. The panel must land exactly on 10 -
  // 300 = -290, and the blocker drops on arrival.
  driver.RunFrames(14);
  EXPECT_EQ(At(slide), glm::vec3(-290, 0, 0));
  EXPECT_FALSE(slide->buttonBlocker->ActiveSelf());
  EXPECT_TRUE(slide->gameObject().ActiveSelf());

  slide->SlideMenu(false);
  driver.RunFrames(30);
  EXPECT_EQ(At(slide), glm::vec3(10, 0, 0));
  // Closing with SlideMenu ends by switching the panel's object off, unlike SlideMenuActive in the
  // next test.
  EXPECT_FALSE(slide->gameObject().ActiveSelf());
}

TEST_F(MenuWidgetTest, SlideMenuActiveKeepsTheClosedPanelShown) {
  // With startOpen true the rest position is the open one, so closing adds the amount (50 + 200 =
  // 250) and opening returns to 50. In the test above, with startOpen false, it is the other way
  // round.
  MenuSlide* slide = Panel("panel", {0, 50, 0}, {0, 200, 0}, true);
  slide->SlideMenuActive(false);
  driver.RunFrames(30);
  EXPECT_EQ(At(slide), glm::vec3(0, 250, 0));
  EXPECT_TRUE(slide->gameObject().ActiveSelf());
  slide->SlideMenuActive(true);
  driver.RunFrames(30);
  EXPECT_EQ(At(slide), glm::vec3(0, 50, 0));
}

TEST_F(MenuWidgetTest, ZeroSlideTimeLandsInTheCallingFrame) {
  MenuSlide* slide = Panel("panel", {5, 5, 0}, {100, 0, 0}, false, 0.0f);
  slide->SlideMenu(true);
  // No frame has been run since the call, so both the move and the lowering of the blocker
  // happened inside SlideMenu.
  EXPECT_EQ(At(slide), glm::vec3(105, 5, 0));
  EXPECT_FALSE(slide->buttonBlocker->ActiveSelf());
}

TEST_F(MenuWidgetTest, ChainedPanelsMoveTogetherToTheEndOfTheChain) {
  MenuSlide* a = Panel("a", {1, 0, 0}, {10, 0, 0}, false, 0.0f);
  MenuSlide* b = Panel("b", {2, 0, 0}, {20, 0, 0}, false, 0.0f);
  MenuSlide* c = Panel("c", {3, 0, 0}, {30, 0, 0}, false, 0.0f);
  a->linkedSlide = b;
  b->linkedSlide = c;
  // Only the first panel is called; the links carry the slide to the others, and each adds its own
  // amount to its own rest position.
  a->SlideMenu(true);
  EXPECT_EQ(At(a).x, 11.0f);
  EXPECT_EQ(At(b).x, 22.0f);
  EXPECT_EQ(At(c).x, 33.0f);
}

TEST_F(MenuWidgetTest, HiddenParentStopsThePanelAndItsChain) {
  MenuSlide* a = Panel("a", {1, 0, 0}, {10, 0, 0}, false, 0.0f);
  MenuSlide* b = Panel("b", {2, 0, 0}, {20, 0, 0}, false, 0.0f);
  a->linkedSlide = b;
  // Only the parent of a is hidden. The parent of b stays active, so b keeping still shows that
  // the call stops before it follows the link.
  a->transform().Parent()->gameObject().SetActive(false);
  a->SlideMenu(true);
  a->SlideMenuActive(true);
  EXPECT_EQ(At(a).x, 1.0f);
  EXPECT_EQ(At(b).x, 2.0f);
  EXPECT_EQ(a->startPos, glm::vec3(0.0f));  // not even the rest position was taken
}

TEST_F(MenuWidgetTest, AChainThatLoopsBackMovesEachPanelOnce) {
  MenuSlide* a = Panel("a", {1, 0, 0}, {10, 0, 0}, false, 0.0f);
  MenuSlide* b = Panel("b", {2, 0, 0}, {20, 0, 0}, false, 0.0f);
  a->linkedSlide = b;
  // Closes the loop: following links with no check for panels already visited would never end.
  b->linkedSlide = a;
  a->SlideMenu(true);
  EXPECT_EQ(At(a).x, 11.0f);
  EXPECT_EQ(At(b).x, 22.0f);
}

TEST_F(MenuWidgetTest, RestPositionIsTakenOnceAtTheFirstSlide) {
  MenuSlide* slide = Panel("panel", {40, 0, 0}, {100, 0, 0}, false, 0.0f);
  slide->SlideMenu(true);
  EXPECT_EQ(slide->startPos, glm::vec3(40, 0, 0));
  slide->SlideMenu(true);  // opening again goes to the same place, not 100 further
  EXPECT_EQ(At(slide).x, 140.0f);
}

TEST_F(MenuWidgetTest, PulseGrowsAndFadesThenHides) {
  GameObject* holder = GameObject::Create("pulse");
  GameObject* icon = GameObject::Create("icon", &holder->transform());
  icon->AddComponent<RectTransform>();
  UiImage* image = icon->AddComponent<UiImage>();
  image->color = {1, 0.5f, 0, 1};
  // Hidden beforehand, so the pulse itself has to show the icon.
  icon->SetActive(false);
  PulseUI* pulse = holder->AddComponent<PulseUI>();
  pulse->pulseImage = image;
  pulse->animTime = 1.0f;
  pulse->imageScale = 0.5f;
  driver.RunFrames(1);  // Start takes the rectangle

  pulse->PulseItems();
  EXPECT_TRUE(icon->ActiveSelf());
  EXPECT_EQ(image->color.a, 1.0f);  // first frame: full opacity, scale 1
  EXPECT_EQ(icon->transform().LocalScale(), glm::vec3(1.0f));
  driver.RunFrames(25);  // half of 1 s at 0.02 s a frame
  // At half time the opacity is 1 - 0.5 and the scale 1 + 0.5 * 0.5 = 1.25: imageScale is the
  // growth added by the end, not the final size.
  EXPECT_NEAR(image->color.a, 0.5f, 0.001f);
  EXPECT_NEAR(icon->transform().LocalScale().x, 1.25f, 0.001f);
  driver.RunFrames(24);  // the last frame of the pulse
  EXPECT_TRUE(icon->ActiveSelf());
  // After 49 frames, 0.98 s in, the scale is 1 + 0.5 * 0.98 = 1.49 and the opacity 0.02.
  EXPECT_NEAR(icon->transform().LocalScale().x, 1.49f, 0.001f);
  EXPECT_NEAR(image->color.a, 0.02f, 0.001f);
  // The fade may touch only alpha; the tint set at the start must survive.
  EXPECT_EQ(glm::vec3(image->color), glm::vec3(1, 0.5f, 0));
  driver.RunFrames(2);  // the summed frame times may leave a sliver for one more frame
  EXPECT_FALSE(icon->ActiveSelf());
}

TEST_F(MenuWidgetTest, PulseOfAHiddenScreenDoesNothing) {
  GameObject* holder = GameObject::Create("pulse");
  // Not a child of the holder, so the holder's being hidden is what must stop PulseItems from
  // showing it.
  GameObject* icon = GameObject::Create("icon");
  UiImage* image = icon->AddComponent<UiImage>();
  icon->SetActive(false);
  PulseUI* pulse = holder->AddComponent<PulseUI>();
  pulse->pulseImage = image;
  holder->SetActive(false);
  pulse->PulseItems();
  EXPECT_FALSE(icon->ActiveSelf());
}

class ButtonTextTest : public MenuWidgetTest {
 protected:
  ButtonTextTest() {
    GameObject* buttonObject = GameObject::Create("button");
    button = buttonObject->AddComponent<Button>();
    GameObject* labelObject = GameObject::Create("label", &buttonObject->transform());
    label = labelObject->AddComponent<RectTransform>();
    // A rest height other than zero tells a return to rest apart from a reset to the origin.
    label->SetLocalPosition({0, 4, 0});
    shifter = buttonObject->AddComponent<ButtonText>();
    shifter->target = button;
    shifter->thisTransform = label;
    shifter->moveAmount = {0, -3, 0};
    // Runs a frame before any press, so the components have started by the time a test uses them.
    driver.RunFrames(1);
  }
  Button* button;
  RectTransform* label;
  ButtonText* shifter;
};

TEST_F(ButtonTextTest, LabelShiftsWhilePressedAndReturnsOnRelease) {
  button->PointerDown();
  // The press adds moveAmount to the rest position: 4 - 3 = 1.
  EXPECT_EQ(label->LocalPosition(), glm::vec3(0, 1, 0));
  button->PointerUp();
  EXPECT_EQ(label->LocalPosition(), glm::vec3(0, 4, 0));
}

TEST_F(ButtonTextTest, DisabledButtonDoesNotMoveItsLabelButReleaseStillResets) {
  button->PointerDown();
  button->SetEnabled(false);
  button->PointerDown();
  // A second shift would have put the label at y -2.
  EXPECT_EQ(label->LocalPosition(), glm::vec3(0, 1, 0));  // the second press did nothing
  // Release has to work on a disabled button too, or a label pressed before the disabling would
  // stay shifted.
  button->PointerUp();
  EXPECT_EQ(label->LocalPosition(), glm::vec3(0, 4, 0));
}

TEST_F(ButtonTextTest, ShowingTheButtonAgainPutsTheLabelAtRest) {
  button->PointerDown();
  button->gameObject().SetActive(false);
  // No release is ever sent here, so the reset must come from the button being shown again.
  button->gameObject().SetActive(true);
  EXPECT_EQ(label->LocalPosition(), glm::vec3(0, 4, 0));
}

}  // namespace
}  // namespace voltrix
