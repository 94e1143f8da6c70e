/*
 * Checks rectangles, button clicks, the slider, scrolling and the vertical layout on a live
 * engine. Each test builds its own small tree of objects and compares exact numbers worked out
 * from the sizes it chose. Frames pass only where a test calls RunFrames, so expectations without
 * that call check effects that are immediate.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/vertical_layout.h"

namespace voltrix {
namespace {

// A listener target that records what it was told. Being a component, it is copied along with its
// object, which lets a test tell the original's calls from the copy's.
struct Counter : Component {
  VOLTRIX_COMPONENT(Counter)
  int clicks = 0;
  float last = 0;
  void Clicked() { ++clicks; }
  void Changed(float v) { last = v; }
};

class WidgetTest : public ::testing::Test {
 protected:
  // Sets the size only, so anchors and pivot keep their centred defaults until a test changes
  // them.
  RectTransform* Element(const char* name, Transform* parent, glm::vec2 size) {
    GameObject* o = GameObject::Create(name, parent);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->sizeDelta = size;
    return rect;
  }
  // Declared before the driver, which is constructed with a reference to it.
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
};

TEST_F(WidgetTest, StretchedRectFollowsItsParentAndOffsets) {
  RectTransform* canvas = Element("canvas", nullptr, {800, 600});
  RectTransform* panel = Element("panel", &canvas->transform(), {-20, -40});
  panel->anchorMin = {0, 0};
  panel->anchorMax = {1, 1};
  // Across a full stretch a negative sizeDelta acts as a margin: 800 - 20 = 780 and 600 - 40 =
  // 560.
  EXPECT_EQ(panel->Size(), glm::vec2(780, 560));
  canvas->sizeDelta = {400, 300};
  // The panel itself was not touched; its size is derived afresh from the smaller canvas.
  EXPECT_EQ(panel->Size(), glm::vec2(380, 260));

  // Pulling the lower-left corner in by 10 narrows the panel and moves its centre right.
  panel->SetOffsetMin({10 + panel->OffsetMin().x, panel->OffsetMin().y});
  EXPECT_EQ(panel->Size(), glm::vec2(370, 260));
  EXPECT_FLOAT_EQ(panel->LocalPosition().x, 5.0f);
  // The upper-right corner stayed put: sizeDelta.x is now -30, and 5 + (-30 * 0.5) = -10.
  EXPECT_EQ(panel->OffsetMax(), glm::vec2(-10, -20));

  // Against the 400 by 300 canvas this stores a sizeDelta of (-300, -250) and leaves the stretch
  // anchors alone.
  panel->SetSize({100, 50});
  EXPECT_EQ(panel->Size(), glm::vec2(100, 50));
  EXPECT_EQ(panel->anchorMax, glm::vec2(1, 1));
}

TEST_F(WidgetTest, AnchoredPositionIsMeasuredFromTheAnchorsAndPivot) {
  RectTransform* canvas = Element("canvas", nullptr, {800, 600});
  RectTransform* corner = Element("corner", &canvas->transform(), {50, 50});
  corner->anchorMin = corner->anchorMax = {0, 1};  // top-left corner of the canvas
  corner->pivot = {0, 1};
  corner->SetAnchoredPosition({10, -10});
  // The canvas has a centred pivot, so its top-left corner lies at (-400, 300) in its own
  // coordinates; adding (10, -10) gives this point.
  EXPECT_EQ(corner->LocalPosition(), glm::vec3(-390, 290, 0));
  corner->SetLocalPosition({0, 0, 0});
  // The reverse conversion: the canvas centre seen from that corner is 400 to the right and 300
  // down.
  EXPECT_EQ(corner->AnchoredPosition(), glm::vec2(400, -300));
}

TEST_F(WidgetTest, BoundListenersFollowCopiesAndPlainOnesStayBehind) {
  GameObject* line = GameObject::Create("line");
  Counter* counter = line->AddComponent<Counter>();
  Button* button = line->AddComponent<Button>();
  button->onClick.AddListener(counter, &Counter::Clicked);
  int plainCalls = 0;
  button->onClick.AddListener([&plainCalls] { ++plainCalls; });

  // The listener bound to a component is redirected to the copy's own Counter, while the lambda is
  // not carried over.
  GameObject* copy = Instantiate(*line);
  ASSERT_TRUE(copy->GetComponent<Button>()->Click());
  EXPECT_EQ(copy->GetComponent<Counter>()->clicks, 1);
  EXPECT_EQ(counter->clicks, 0);
  EXPECT_EQ(plainCalls, 0);
  button->Click();
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_EQ(plainCalls, 1);
}

TEST_F(WidgetTest, ListenerOfADestroyedTargetIsSkipped) {
  GameObject* target = GameObject::Create("target");
  Counter* counter = target->AddComponent<Counter>();
  Button* button = GameObject::Create("button")->AddComponent<Button>();
  button->onClick.AddListener(counter, &Counter::Clicked);
  // The click comes a frame after the destruction. It still counts as accepted, because the result
  // of Click does not depend on a listener having run.
  Destroy(target);
  driver.RunFrames(1);
  EXPECT_TRUE(button->Click());  // delivered, to nobody
}

TEST_F(WidgetTest, ClicksNeedAnInteractableActiveButton) {
  GameObject* parent = GameObject::Create("panel");
  GameObject* o = GameObject::Create("button", &parent->transform());
  Counter* counter = o->AddComponent<Counter>();
  Button* button = o->AddComponent<Button>();
  button->onClick.AddListener(counter, &Counter::Clicked);
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  // Switches off the parent and not the button, to show that an inactive ancestor is enough to
  // refuse the click.
  parent->SetActive(false);
  EXPECT_FALSE(button->Click());
  parent->SetActive(true);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);
  EXPECT_TRUE(button->Click());
  // One click in total proves that the three refused ones never reached the listener.
  EXPECT_EQ(counter->clicks, 1);
}

TEST_F(WidgetTest, SliderClampsAndReportsOnlyChanges) {
  GameObject* o = GameObject::Create("slider");
  Counter* counter = o->AddComponent<Counter>();
  Slider* slider = o->AddComponent<Slider>();
  slider->onValueChanged.AddListener(counter, &Counter::Changed);
  // The slider starts at 0, below the new minimum, so changing the range alone moves the value to
  // 5.
  slider->SetRange(5, 100);
  EXPECT_EQ(slider->Value(), 5.0f);  // re-clamped into the new range, and reported
  EXPECT_EQ(counter->last, 5.0f);
  slider->SetValue(250);
  EXPECT_EQ(slider->Value(), 100.0f);
  EXPECT_EQ(counter->last, 100.0f);
  // A marker outside the range 5 to 100, so a report of any kind would overwrite it.
  counter->last = -1;
  slider->SetValue(100);
  EXPECT_EQ(counter->last, -1.0f);  // no change, no event
  slider->SetValueWithoutNotify(30);
  EXPECT_EQ(counter->last, -1.0f);
  EXPECT_EQ(slider->Value(), 30.0f);
  slider->SetWholeNumbers(true);
  slider->SetValue(42.6f);
  EXPECT_EQ(slider->Value(), 43.0f);
  // 42.6 was rounded to 43, which lies (43 - 5) / (100 - 5) of the way along.
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 38.0f / 95.0f);
}

TEST_F(WidgetTest, ScrollPositionMovesTheContentAndKeepsOverscroll) {
  RectTransform* view = Element("view", nullptr, {200, 100});
  RectTransform* content = Element("content", &view->transform(), {200, 400});
  // With anchors and pivot at the top-left, an anchored position of (0, 0) lines up the tops of
  // content and view.
  content->anchorMin = content->anchorMax = content->pivot = {0, 1};
  content->SetAnchoredPosition({0, 0});
  ScrollRect* scroll = view->gameObject().AddComponent<ScrollRect>();
  scroll->content = content;
  scroll->SetNormalizedPosition({0, 0});  // the bottom: 300 units of content scrolled up
  // The hidden height is 400 - 100 = 300, and position 0 shifts the content by all of it.
  EXPECT_EQ(content->AnchoredPosition(), glm::vec2(0, 300));
  scroll->SetNormalizedPosition({0, -0.1f});
  EXPECT_EQ(scroll->NormalizedPosition(), glm::vec2(0, -0.1f));
  // Overscroll is not clamped: 300 * (1 + 0.1) = 330.
  EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 330.0f);
  scroll->SetNormalizedPosition({0, 1});
  EXPECT_EQ(content->AnchoredPosition(), glm::vec2(0, 0));
}

TEST_F(WidgetTest, VerticalLayoutStacksChildrenInChildOrderOnlyWhileEnabled) {
  RectTransform* list = Element("list", nullptr, {200, 300});
  list->pivot = {0, 1};
  VerticalLayoutGroup* layout = list->gameObject().AddComponent<VerticalLayoutGroup>();
  layout->spacing = 5;
  RectTransform* a = Element("a", &list->transform(), {200, 40});
  RectTransform* b = Element("b", &list->transform(), {200, 60});
  RectTransform* hidden = Element("hidden", &list->transform(), {200, 99});
  hidden->gameObject().SetActive(false);
  driver.RunFrames(1);
  // The list's origin is its top-left corner, so y runs downwards into negatives. Local positions
  // place the centred pivots: half of 200 across and half of 40 down.
  EXPECT_EQ(a->LocalPosition(), glm::vec3(100, -20, 0));
  // Below the first child and the spacing, then half its own height: 40 + 5 + 30 = 75.
  EXPECT_EQ(b->LocalPosition(), glm::vec3(100, -75, 0));
  // 40 + 5 + 60; the inactive child adds neither height nor spacing.
  EXPECT_FLOAT_EQ(layout->ContentHeight(), 105.0f);

  layout->SetEnabled(false);
  b->transform().SetSiblingIndex(0);
  b->SetLocalPosition({7, 7, 0});
  driver.RunFrames(1);
  // A disabled layout leaves a position set by hand alone, even after a frame.
  EXPECT_EQ(b->LocalPosition(), glm::vec3(7, 7, 0));
  layout->SetEnabled(true);
  // Enabling lays the children out at once, without a frame, and in the new order: b at 30 down,
  // then a at 60 + 5 + 20 = 85.
  EXPECT_EQ(b->LocalPosition(), glm::vec3(100, -30, 0));
  EXPECT_EQ(a->LocalPosition(), glm::vec3(100, -85, 0));
}

}  // namespace
}  // namespace voltrix
