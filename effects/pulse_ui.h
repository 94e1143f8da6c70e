#pragma once
// One-shot pulses of an award or win icon: shown, growing and fading out, then hidden.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace voltrix {

/// Pulses an image (and optionally a text).
class PulseUI final : public Component {
 public:
  VOLTRIX_COMPONENT(PulseUI)
  PulseUI();
  PulseUI(const PulseUI&) = default;

  Handle<UiImage> pulseImage;
  /// The image's rectangle, taken when the component starts.
  Handle<RectTransform> imageTransform;
  /// May be none.
  Handle<Text> pulseText;
  /// The text's rectangle, taken when the component starts if there is a text.
  Handle<RectTransform> textTransform;
  /// Length of a pulse, seconds of game time.
  float animTime = 1.0f;
  /// Extra scale of the image at the end of the pulse (0.5 ends at 1.5 times its size).
  float imageScale = 0.0f;
  /// The same for the text.
  float textScale = 0.0f;

  void Start() override;
  /// Starts one pulse beside any that is running; nothing while this object is hidden.
  void PulseItems();
  /// The pulse itself.
  Routine Pulse();

  void VisitFields(FieldVisitor& v) override {
    Field(v, "pulseImage", pulseImage);
    Field(v, "imageTransform", imageTransform);
    Field(v, "pulseText", pulseText);
    Field(v, "textTransform", textTransform);
    Field(v, "animTime", animTime);
    Field(v, "imageScale", imageScale);
    Field(v, "textScale", textScale);
  }

 private:
  void TakeTransforms();
};

}  // namespace voltrix
