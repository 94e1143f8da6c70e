/*
 * Shows an image and an optional text, then fades and enlarges them over animTime before hiding
 * them again. PulseItems starts the Pulse routine, which keeps its own clock and looks its widgets
 * up again each frame, since they may be gone after a wait.
 */
#include "effects/pulse_ui.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"

namespace voltrix {

namespace {
void SetScale(const Handle<RectTransform>& rect, float scale) {
  if (RectTransform* r = rect.Get()) r->transform().SetLocalScale(glm::vec3(scale));
}
}  // namespace

PulseUI::PulseUI() { DefineOperation("PulseItems", &PulseUI::PulseItems); }

void PulseUI::Start() { TakeTransforms(); }

// Fills only empty handles, so an assigned rectangle is kept. PulseItems calls it too, as a pulse
// may be asked for before Start.
void PulseUI::TakeTransforms() {
  if (!imageTransform && pulseImage)
    imageTransform = pulseImage->gameObject().GetComponent<RectTransform>();
  if (!textTransform && pulseText)
    textTransform = pulseText->gameObject().GetComponent<RectTransform>();
}

void PulseUI::PulseItems() {
  // A routine needs a live owner; a pulse asked of a hidden screen has nothing to show.
  if (!gameObject().ActiveInHierarchy()) return;
  TakeTransforms();
  StartRoutine(Pulse());
}

Routine PulseUI::Pulse() {
  UiImage* image = pulseImage.Get();
  if (!image) co_return;
  image->gameObject().SetActive(true);
  SetScale(imageTransform, 1.0f);
  const glm::vec4 imageColor = image->color;
  glm::vec4 textColor(0.0f);
  if (Text* text = pulseText.Get()) {
    SetScale(textTransform, 1.0f);
    text->gameObject().SetActive(true);
    textColor = text->color;
  }
  float remaining = animTime;
  while (remaining > 0.0f) {
    // Runs from 1 down toward 0 and serves as the alpha. At a = 0.25 an imageScale of 0.5 gives a
    // scale of 1.375.
    const float a = remaining / animTime;
    if (UiImage* i = pulseImage.Get()) i->color = glm::vec4(glm::vec3(imageColor), a);
    SetScale(imageTransform, 1.0f + (1.0f - a) * imageScale);
    if (Text* text = pulseText.Get()) {
      text->color = glm::vec4(glm::vec3(textColor), a);
      SetScale(textTransform, 1.0f + (1.0f - a) * textScale);
    }
    remaining -= Time::DeltaTime();
    co_await EndOfFrame();
  }
  if (UiImage* i = pulseImage.Get()) i->gameObject().SetActive(false);
  if (Text* text = pulseText.Get()) text->gameObject().SetActive(false);
}

}  // namespace voltrix
