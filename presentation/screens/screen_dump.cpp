/*
 * Turns a laid-out canvas into a list of visible widgets and writes that list as JSON.
 * ShownWidgets drops what is out of view, reads text and input state according to the kind of
 * widget, and converts each rectangle to window pixels. DumpScreenJson then needs nothing but that
 * list and the screen's name, so the two steps can be used apart.
 */
#include "presentation/screens/screen_dump.h"

#include <cmath>
#include <cstdio>

#include "platform/core/transform.h"
#include "platform/util/number_text.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"

namespace voltrix::screens {

namespace {

// Joins the text of the parsed runs, which leaves the markup tags out; the colour is needed for
// parsing but does not affect the result.
std::string Plain(const Text& label) {
  std::string text;
  for (const TextRun& run : ParseMarkup(label.text, label.color)) text += run.text;
  return text;
}

// A button's caption: the first label in its hierarchy, depth first.
const Text* Caption(const Transform& t) {
  for (std::size_t i = 0; i < t.ChildCount(); ++i) {
    const Transform* child = t.GetChild(i);
    if (!child->gameObject().ActiveSelf()) continue;
    // A child's own label is tried before those inside it. An empty label does not end the search:
    // its children and later siblings still count.
    if (const Text* label = child->gameObject().GetComponent<Text>(); label && !label->text.empty()) return label;
    if (const Text* deeper = Caption(*child)) return deeper;
  }
  return nullptr;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and be taken for a control character. With it, such bytes pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Pixels(float v) {
  const long rounded = std::lround(v);
  return std::to_string(rounded);
}

}  // namespace

std::vector<ShownWidget> ShownWidgets(RectTransform& canvas, const CanvasView& view) {
  const std::vector<WidgetBox> boxes = LayOut(canvas);
  const CanvasRect whole{{0.0f, 0.0f}, view.canvasSize};
  std::vector<ShownWidget> shown;
  for (const WidgetBox& box : boxes) {
    // A box that only touches the edge of the view has a width or height of 0, and one outside may
    // come out negative; both are dropped below.
    const CanvasRect seen = box.clip.Intersect(box.rect).Intersect(whole);
    const glm::vec2 size = seen.Size();
    if (size.x <= 0.0f || size.y <= 0.0f) continue;
    const GameObject& o = *box.object;
    ShownWidget widget;
    widget.name = o.name;
    // The order of these tests decides the kind: an object with both a Button and a Text is listed
    // as a button.
    if (const Button* button = o.GetComponent<Button>()) {
      if (const Text* caption = Caption(o.transform())) widget.text = Plain(*caption);
      // A button counts as interactable only if a hit test at the middle of its visible part finds
      // that same button, so one covered by another there reads as false. Sliders and text fields
      // are judged by their own flags alone.
      widget.interactable = button->interactable && button->Enabled() &&
                            TargetAt(boxes, seen.Center()).button == button;
    } else if (const Slider* slider = o.GetComponent<Slider>()) {
      widget.text = FormatGeneral(slider->Value());
      widget.interactable = slider->interactable && slider->Enabled();
    } else if (const TextInput* field = o.GetComponent<TextInput>()) {
      widget.text = field->Value();
      widget.interactable = field->interactable && field->Enabled();
    } else if (const Text* label = o.GetComponent<Text>()) {
      if (!label->Enabled() || label->text.empty() || label->color.a <= 0.01f) continue;
      widget.text = Plain(*label);
    } else {
      continue;
    }
    // Where it is drawn: a scroll view's clipping counts, the window's edge does not, so a
    // widget hanging off the window shows as such.
    const CanvasRect drawn = box.clip.Intersect(box.rect);
    // Canvas y grows upwards and pixel y downwards, so the top left pixel comes from min.x and
    // max.y, which keeps the height below positive.
    const glm::vec2 topLeft = view.ToPixel({drawn.min.x, drawn.max.y});
    const glm::vec2 bottomRight = view.ToPixel({drawn.max.x, drawn.min.y});
    widget.rect = {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    shown.push_back(std::move(widget));
  }
  return shown;
}

std::string DumpScreenJson(const std::string& screen, const std::vector<ShownWidget>& widgets) {
  std::string out = "{\"screen\": \"" + Escaped(screen) + "\", \"widgets\": [";
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const ShownWidget& w = widgets[i];
    // The comma goes before each entry but the first, so none trails at the end.
    out += i ? ",\n  " : "\n  ";
    out += "{\"name\": \"" + Escaped(w.name) + "\", \"text\": \"" + Escaped(w.text) +
           "\", \"interactable\": " + (w.interactable ? "true" : "false") + ", \"rect\": [" + Pixels(w.rect.x) +
           ", " + Pixels(w.rect.y) + ", " + Pixels(w.rect.z) + ", " + Pixels(w.rect.w) + "]}";
  }
  out += widgets.empty() ? "]}\n" : "\n]}\n";
  return out;
}

}  // namespace voltrix::screens
