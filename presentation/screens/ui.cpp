/*
 * Builds interface elements as child objects, each a rectangle plus the components its kind needs,
 * and returns the part a screen goes on to wire up. Box, Label and Symbol start from Panel, and
 * Action puts a Label on a Box, so a change to Panel's placement shifts them all; Glow lays out
 * its own rectangle. Pulse and Slide add motion to an object that already exists, so they come
 * after the call that makes it.
 */
#include "presentation/screens/ui.h"

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/button_text.h"
#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "presentation/screens/widgets.h"

namespace voltrix::screens {

namespace {
// A held button's caption sinks by this much (canvas units), so a press shows under the finger.
constexpr glm::vec3 kPressedCaption{0.0f, -2.0f, 0.0f};
}  // namespace

// A null handle counts as not shown, so callers can ask without checking first.
bool Shown(const Handle<GameObject>& object) {
  const GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

// Corner placement makes centring plain arithmetic: a 74 wide label over a 34 wide box at x starts
// at x - 20, as both middles then fall at x + 17.
GameObject* Ui::Panel(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size) {
  GameObject* o = GameObject::Create(name, parent);
  RectTransform* rect = o->AddComponent<RectTransform>();
  rect->pivot = {0.0f, 0.0f};
  rect->sizeDelta = size;
  o->transform().SetLocalPosition({at, 0.0f});
  return o;
}

GameObject* Ui::Box(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size, glm::vec4 colour,
                    float rounding) {
  GameObject* o = Panel(name, parent, at, size);
  o->AddComponent<UiImage>()->color = colour;
  o->AddComponent<WidgetStyle>()->rounding = rounding;
  return o;
}

Text* Ui::Label(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size, const std::string& text,
                int fontSize, glm::vec4 colour, glm::vec2 align) {
  GameObject* o = Panel(name, parent, at, size);
  Text* label = o->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = colour;
  o->AddComponent<TextAlign>()->align = align;
  return label;
}

UiImage* Ui::Symbol(const std::string& name, Transform* parent, glm::vec2 at, float size, const std::string& sprite,
                    glm::vec4 colour) {
  GameObject* o = Panel(name, parent, at, {size, size});
  UiImage* image = o->AddComponent<UiImage>();
  image->sprite = sprite;
  image->color = colour;
  return image;
}

Button* Ui::Action(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
                   const std::string& caption, glm::vec4 colour, int fontSize) {
  GameObject* o = Box(name, parent, at, size, colour);
  Button* button = o->AddComponent<Button>();
  // An empty caption adds no label at all, which suits plain colour swatches.
  if (!caption.empty()) {
    Text* label = Label(name + "Caption", &o->transform(), {0, 0}, size, caption, fontSize, kWhite, {0.5f, 0.5f});
    // The mover sits on the caption and refers to the button, so the caption shifts while the box
    // keeps its place.
    ButtonText* press = label->gameObject().AddComponent<ButtonText>();
    press->target = button;
    press->thisTransform = label->gameObject().GetComponent<RectTransform>();
    press->moveAmount = kPressedCaption;
  }
  return button;
}

UiImage* Ui::Glow(const std::string& name, Transform* parent, glm::vec2 centre, float size) {
  // Panel would put the corner at the given point. Here size 60 at x 100 spans 70 to 130.
  GameObject* o = GameObject::Create(name, parent);
  RectTransform* rect = o->AddComponent<RectTransform>();
  rect->pivot = {0.5f, 0.5f};
  rect->sizeDelta = {size, size};
  o->transform().SetLocalPosition({centre, 0.0f});
  UiImage* image = o->AddComponent<UiImage>();
  image->sprite = "icon_glow";
  image->color = kGlow;
  o->SetActive(false);
  return image;
}

// The glow is dereferenced here, so it must not be null.
PulseUI* Ui::Pulse(GameObject& owner, UiImage* glow, float time, float scale) {
  PulseUI* pulse = owner.AddComponent<PulseUI>();
  pulse->pulseImage = glow;
  pulse->imageTransform = glow->gameObject().GetComponent<RectTransform>();
  pulse->animTime = time;
  pulse->imageScale = scale;
  return pulse;
}

MenuSlide* Ui::Slide(GameObject& panel, glm::vec3 amount, bool startOpen) {
  MenuSlide* slide = panel.AddComponent<MenuSlide>();
  slide->menu = panel.GetComponent<RectTransform>();
  slide->slideAmount = amount;
  slide->slideTime = kSlideTime;
  slide->startOpen = startOpen;
  return slide;
}

// The width is the line's alone: the row takes 46 more, 36 for the icon and a gap of 10. Both
// parts start in their unearned colours.
void GoalRow(Ui& ui, Transform* parent, const std::string& name, glm::vec2 at, float width, int fontSize,
             Handle<UiImage>& icon, Handle<Text>& line) {
  icon = ui.Symbol(name + "Icon", parent, at, 36, "icon_star", kNoAward);
  line = ui.Label(name + "Line", parent, at + glm::vec2(46, 0), {width, 36}, "", fontSize, kNoAwardText);
}

}  // namespace voltrix::screens
