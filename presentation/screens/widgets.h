#pragma once
// The game window's interface layer: lays out the widget objects under a canvas, turns pointer
// and wheel input into button clicks, slider drags and scrolling, and draws the widgets with
// Dear ImGui's draw lists. Layout and input need no GL context, so they are tested headless.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/widgets/rect_transform.h"

struct ImDrawList;
struct ImFont;

namespace voltrix {

class Button;
class Slider;
class ScrollRect;
class TextInput;

namespace screens {

/// How a label sits in its rectangle; a label without one is left-aligned and centred
/// vertically.
class TextAlign final : public Component {
 public:
  VOLTRIX_COMPONENT(TextAlign)
  /// Fractions of the free space left of and below the text: (0.5, 0.5) centres it.
  glm::vec2 align{0.5f, 0.5f};
  void VisitFields(FieldVisitor& v) override { Field(v, "align", align); }
};

/// The look of an image beyond its tint: rounded corners and an outline.
class WidgetStyle final : public Component {
 public:
  VOLTRIX_COMPONENT(WidgetStyle)
  /// Corner radius, canvas units.
  float rounding = 0.0f;
  /// Outline colour (alpha 0: none) and width, canvas units.
  glm::vec4 outline{0.0f};
  float outlineWidth = 1.0f;
  void VisitFields(FieldVisitor& v) override {
    Field(v, "rounding", rounding);
    Field(v, "outline", outline);
    Field(v, "outlineWidth", outlineWidth);
  }
};

/// Shows the element's children only inside its own rectangle, as a scroll view does its
/// content (a cover sliding out of a card vanishes at the card's edge).
class ClipChildren final : public Component {
 public:
  VOLTRIX_COMPONENT(ClipChildren)
  void VisitFields(FieldVisitor&) override {}
};

/// A layer that hides the rest of the interface: while it is shown, every widget but its own
/// (and the holders it hangs under) is neither drawn, nor reached by the pointer, nor dumped,
/// so the scene's picture shows through wherever the layer itself draws nothing.
class CoverBeneath final : public Component {
 public:
  VOLTRIX_COMPONENT(CoverBeneath)
  void VisitFields(FieldVisitor&) override {}
};

/// Keeps a group of elements at one side or corner of its parent as the parent changes size
/// (a wider or taller window): the holder keeps its own size and sits at `anchor` within the
/// parent, or fills the parent. Its pivot must be its lower-left corner, as must the parent's.
class CanvasHolder final : public Component {
 public:
  VOLTRIX_COMPONENT(CanvasHolder)
  /// (0, 0) the lower-left corner, (1, 1) the upper right, (0.5, 0.5) the middle.
  glm::vec2 anchor{0.5f, 0.5f};
  /// Take the parent's whole size instead.
  bool fill = false;
  /// Places the holder in its parent now.
  void Place();
  void LateUpdate() override { Place(); }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "anchor", anchor);
    Field(v, "fill", fill);
  }
};

/// Keeps the interface clear of the edges of an ultra-wide window, where the eye does not reach
/// and a curved screen bends away: above `wideAspect` the element takes its parent's size less
/// `margin` at the left, right and bottom edges; otherwise it fills its parent. The desktop's
/// safe area is the whole window, so the aspect alone decides.
class SafeAreaMargins final : public Component {
 public:
  VOLTRIX_COMPONENT(SafeAreaMargins)
  /// Canvas units kept free at each edge of a wide window.
  float margin = 48.0f;
  /// Width over height above which the margins apply.
  float wideAspect = 2.0f;
  /// Places the element in its parent now.
  void Place();
  void LateUpdate() override { Place(); }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "margin", margin);
    Field(v, "wideAspect", wideAspect);
  }
};

/// The canvas size for a window: the reference size grown along the window's longer side, so
/// the canvas fills the window at the reference's scale and nothing is cut off.
glm::vec2 CanvasSizeFor(const glm::vec2& reference, const glm::vec2& window);
/// The same for a canvas whose interface keeps `margins` clear: the reference size is kept
/// inside the margins, so a wide window's interface is as large as any other's.
glm::vec2 CanvasSizeFor(const glm::vec2& reference, const glm::vec2& window, const SafeAreaMargins& margins);

/// A rectangle in canvas units, y growing upwards.
struct CanvasRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  bool Contains(const glm::vec2& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  CanvasRect Intersect(const CanvasRect& other) const;
  glm::vec2 Size() const { return max - min; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
};

/// One shown element: its rectangle and the part of it not clipped by a scroll view above it.
struct WidgetBox {
  GameObject* object = nullptr;
  CanvasRect rect;
  CanvasRect clip;
  /// The element's scale on the canvas (its own local scale times its parents'): a growing
  /// pulse grows its rectangle about its pivot, and its text with it.
  glm::vec2 scale{1.0f};
};

/// Every element under `canvas` (the canvas included) that is active in the hierarchy, in
/// drawing order (parents before children, children in child order), with its rectangle in
/// the canvas's own coordinates (origin at its lower-left corner), scaled about its pivot by
/// its own and its parents' local scales.
std::vector<WidgetBox> LayOut(RectTransform& canvas);

/// The control a pointer at `point` reaches: the topmost element that catches pointers (an
/// image, a button, a slider or a scroll view), then the nearest button or slider at or above
/// it in the hierarchy. An image over a button thus blocks it unless it belongs to it.
struct PointerTarget {
  Button* button = nullptr;
  TextInput* field = nullptr;
  Slider* slider = nullptr;
  /// The slider's rectangle, for turning pointer positions into values.
  CanvasRect sliderRect;
};
PointerTarget TargetAt(const std::vector<WidgetBox>& boxes, const glm::vec2& point);

/// The innermost scroll view under `point`, or null.
ScrollRect* ScrollViewAt(const std::vector<WidgetBox>& boxes, const glm::vec2& point);

/// One run of text in one colour, from a label's inline `<color=#RRGGBB>` markup.
struct TextRun {
  std::string text;
  glm::vec4 color{1.0f};
};
/// Splits marked-up text into runs; unmarked text takes `base`. A tag that does not parse is
/// shown as written; colour tags nest.
std::vector<TextRun> ParseMarkup(const std::string& text, const glm::vec4& base);

/// Maps between window pixels (origin top left, y down) and canvas units: the canvas is scaled
/// to fit the window and centred in it.
struct CanvasView {
  glm::vec2 canvasSize{1280.0f, 720.0f};
  glm::vec2 windowSize{1280.0f, 720.0f};
  float Scale() const;
  glm::vec2 Offset() const;
  glm::vec2 ToCanvas(const glm::vec2& pixel) const;
  glm::vec2 ToPixel(const glm::vec2& canvasPoint) const;
};

/// Pointer input on a canvas: a press on a button clicks it when the pointer is released on
/// the same button; a press on an interactable slider sets it and drags it; the wheel scrolls
/// the scroll view under the pointer.
class WidgetInput {
 public:
  explicit WidgetInput(RectTransform& canvas) : canvas(&canvas) {}
  /// Pointer events at canvas points.
  void PointerDown(const glm::vec2& point);
  void PointerMove(const glm::vec2& point);
  void PointerUp(const glm::vec2& point);
  /// Wheel turns (positive: away from the player, which scrolls up).
  void Wheel(const glm::vec2& point, float turns);
  /// A whole click at the centre of the named active button, through the same path as the
  /// pointer; false when no such button is shown there (missing, hidden or covered).
  bool ClickNamed(const std::string& name);
  /// The same for the button named `nameOrText` or, when none is, the shown button whose
  /// caption reads `nameOrText`.
  bool ClickShown(const std::string& nameOrText);
  /// Gives the shown text field named `name` the keyboard, as a click on it does, and types
  /// `text` over its whole value (as select-all and typing do). False when no such field can
  /// be reached.
  bool TypeInto(const std::string& name, const std::string& text);
  /// The text field a press last went to, while it keeps the keyboard.
  TextInput* FocusedField() const;

 private:
  void DragTo(const glm::vec2& point);
  RectTransform* canvas;
  Handle<Button> pressed;
  Handle<Slider> dragged;
  Handle<TextInput> focused;
  CanvasRect dragRect;
};

/// Draws every element of `boxes` into `list` through `view`: images as (rounded) rectangles
/// or symbols (command types, run controls, stars, padlocks, a soft glow), labels with their markup, sliders as a track with a fill and a knob.
void DrawWidgets(const std::vector<WidgetBox>& boxes, const CanvasView& view, ImDrawList& list,
                 ImFont* font);

}  // namespace screens
}  // namespace voltrix
