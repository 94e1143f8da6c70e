/*
 * Turns the active object tree under a canvas into a flat list of boxes, then hit-tests, drives
 * and paints that list. Parents come before their children, so painting runs front to back through
 * the list and hit tests run back to front: the box painted last is the first to take a press.
 * Layout works in canvas units with y upwards, and CanvasView converts to and from window pixels
 * with y downwards. The pointer methods lay the canvas out afresh when they look for a target, and
 * the press, focus and drag they remember must pass from PointerDown to PointerUp. The click and
 * type helpers take that same route, so they reach just what a pointer could reach.
 */
#include "presentation/screens/widgets.h"

#include <algorithm>
#include <cstring>
#include <cmath>

#include <imgui.h>

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"
#include "platform/widgets/ui_image.h"

namespace voltrix::screens {

// Fits the object to its parent, or places it by sharing out the spare room according to the
// anchor. With a room of 1000 by 500, a size of 200 by 100 and an anchor of (0.5, 1) the position
// is (400, 400). An object without a rectangle, or without a parent rectangle, is left alone.
void CanvasHolder::Place() {
  RectTransform* own = gameObject().GetComponent<RectTransform>();
  const RectTransform* parent = own ? own->ParentRect() : nullptr;
  if (!own || !parent) return;
  const glm::vec2 room = parent->Size();
  if (fill) {
    if (own->Size() != room) own->SetSize(room);
    transform().SetLocalPosition({0.0f, 0.0f, transform().LocalPosition().z});
    return;
  }
  // An object larger than its parent makes the spare room negative, so it overhangs: an anchor of
  // 0.5 splits the excess evenly between both sides. The z of the position is kept.
  const glm::vec2 at = (room - own->Size()) * anchor;
  transform().SetLocalPosition({at, transform().LocalPosition().z});
}

// On a wide parent, takes the margin off the left, the right and the bottom, but not the top. With
// a margin of 40, a room of 1600 by 700 becomes 1520 by 660, placed at (40, 40). On a narrower
// parent the inset is 0 and the object fills the room.
void SafeAreaMargins::Place() {
  RectTransform* own = gameObject().GetComponent<RectTransform>();
  const RectTransform* parent = own ? own->ParentRect() : nullptr;
  if (!own || !parent) return;
  const glm::vec2 room = parent->Size();
  // The height is tested first to keep the division valid. An aspect exactly equal to the limit
  // does not count as wide.
  const bool wide = room.y > 0.0f && room.x / room.y > wideAspect;
  const float inset = wide ? margin : 0.0f;
  // A parent smaller than its margins gives a size of zero, not a negative one.
  const glm::vec2 size = glm::max(room - glm::vec2(2.0f * inset, inset), glm::vec2(0.0f));
  if (own->Size() != size) own->SetSize(size);
  transform().SetLocalPosition({inset, inset, transform().LocalPosition().z});
}

// Keeps the window's aspect by growing one side of the reference, so neither side falls below it.
// For a reference of 1000 by 500, a window of 1500 by 500 gives 1500 by 500, and a square window
// gives 1000 by 1000. An empty window or reference gives the reference back.
glm::vec2 CanvasSizeFor(const glm::vec2& reference, const glm::vec2& window) {
  if (window.x <= 0.0f || window.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return reference;
  const float aspect = window.x / window.y;
  if (aspect >= reference.x / reference.y) return {reference.y * aspect, reference.y};
  return {reference.x, reference.x / aspect};
}

// Adds the margins to the reference before fitting, so that what SafeAreaMargins leaves is still
// at least the reference. With a reference of 1000 by 500, a margin of 50 and a window of aspect 3
// that counts as wide, the canvas is 1650 by 550, and 1550 by 500 remains inside the margins. The
// wide test here must stay the same as in SafeAreaMargins::Place.
glm::vec2 CanvasSizeFor(const glm::vec2& reference, const glm::vec2& window, const SafeAreaMargins& margins) {
  const bool wide = window.y > 0.0f && window.x / window.y > margins.wideAspect;
  if (!wide) return CanvasSizeFor(reference, window);
  return CanvasSizeFor(reference + glm::vec2(2.0f * margins.margin, margins.margin), window);
}

CanvasRect CanvasRect::Intersect(const CanvasRect& other) const {
  CanvasRect out{glm::max(min, other.min), glm::min(max, other.max)};
  // Rectangles that do not meet would come out with max below min. Raising max gives a size of
  // zero instead: spans 0 to 10 and 20 to 30 become 20 to 20.
  out.max = glm::max(out.max, out.min);
  return out;
}

namespace {

// Walks depth first and appends each child before its own children; that order is both the paint
// order and, reversed, the hit order. `pivot` is the parent's pivot in canvas units and `scale`
// the product of the scales down to the parent. Rotation plays no part.
void LayOutChildren(const Transform& parent, const glm::vec2& pivot, const glm::vec2& scale,
                    const CanvasRect& clip, std::vector<WidgetBox>& out) {
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    const Transform* child = parent.GetChild(i);
    GameObject& object = child->gameObject();
    if (!object.ActiveInHierarchy() || object.IsBeingDestroyed()) continue;
    const RectTransform* rect = object.GetComponent<RectTransform>();
    // Objects without a rectangle are not part of the interface, nor is anything under them.
    if (!rect) continue;
    // The position is scaled by the ancestors alone; the child's own scale acts on its rectangle
    // around its pivot. With a pivot at (100, 0), a scale of 2 and a local position of (10, 5),
    // the child's pivot lands at (120, 10).
    const glm::vec2 at = pivot + glm::vec2(child->LocalPosition()) * scale;
    const glm::vec2 own = scale * glm::vec2(child->LocalScale());
    const UiRect r = rect->Rect();
    // The box carries the clip handed down by its ancestors. A clipping object does not clip
    // itself, which is why the narrower rectangle is worked out after this and goes to its
    // children.
    WidgetBox box{&object, {at + r.min * own, at + (r.min + r.size) * own}, clip, own};
    out.push_back(box);
    // A scroll view shows its content only inside its own rectangle.
    CanvasRect inner = clip;
    if (object.GetComponent<ScrollRect>() || object.GetComponent<ClipChildren>()) inner = clip.Intersect(box.rect);
    LayOutChildren(*child, at, own, inner, out);
  }
}

// Decides what stops a pointer. Disabled controls and fully transparent images let it through, and
// a label alone does not catch it. A scroll view does, even where nothing in it is hit.
bool CatchesPointer(const GameObject& object) {
  if (const Button* b = object.GetComponent<Button>(); b && b->Enabled()) return true;
  if (const Slider* s = object.GetComponent<Slider>(); s && s->Enabled()) return true;
  if (const TextInput* f = object.GetComponent<TextInput>(); f && f->Enabled()) return true;
  if (const UiImage* i = object.GetComponent<UiImage>(); i && i->Enabled() && i->color.a > 0.0f) return true;
  return object.GetComponent<ScrollRect>() != nullptr;
}

}  // namespace

// Returns the boxes in paint order with the canvas itself first, or an empty list when the canvas
// is hidden. The loop over covering layers below relies on the canvas being at index 0.
std::vector<WidgetBox> LayOut(RectTransform& canvas) {
  std::vector<WidgetBox> out;
  GameObject& root = canvas.gameObject();
  if (!root.ActiveInHierarchy()) return out;
  const UiRect rect = canvas.Rect();
  // The canvas's lower-left corner is the origin, so its pivot sits at -min.
  const glm::vec2 pivot = -rect.min;
  const CanvasRect whole{{0.0f, 0.0f}, rect.size};
  out.push_back({&root, whole, whole});
  LayOutChildren(canvas.transform(), pivot, glm::vec2(1.0f), whole, out);
  // A covering layer leaves only itself, with what it holds and the holders it hangs under.
  for (std::size_t i = out.size(); i-- > 1;) {
    // The search runs from the end, so the cover painted last wins. It stops at index 1: the
    // canvas itself is never taken for a cover.
    if (!out[i].object->GetComponent<CoverBeneath>()) continue;
    const Transform& cover = out[i].object->transform();
    std::vector<WidgetBox> kept{out[0]};
    for (std::size_t k = 1; k < out.size(); ++k) {
      const Transform& each = out[k].object->transform();
      // The test goes both ways: the first half keeps what the cover holds, the second its
      // ancestors. Unrelated boxes go even if they were laid out after the cover.
      if (each.IsChildOf(cover) || cover.IsChildOf(each)) kept.push_back(out[k]);
    }
    // The indices no longer match the list after the swap, so the loop has to end here.
    out.swap(kept);
    break;
  }
  return out;
}

// Finds the control under a point by looking for the topmost box that catches it, then climbing
// from that box to the nearest enabled button, field or slider. At most one of the three is set in
// the result.
PointerTarget TargetAt(const std::vector<WidgetBox>& boxes, const glm::vec2& point) {
  PointerTarget target;
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    // Both rectangles must hold the point: a row scrolled out of view still has its box, but its
    // clip no longer covers it.
    if (!it->rect.Contains(point) || !it->clip.Contains(point) || !CatchesPointer(*it->object)) continue;
    // The topmost catcher decides; it hands the pointer to the control it belongs to.
    for (const Transform* t = &it->object->transform(); t; t = t->Parent()) {
      GameObject& owner = t->gameObject();
      if (Button* b = owner.GetComponent<Button>(); b && b->Enabled()) {
        target.button = b;
        return target;
      }
      if (TextInput* f = owner.GetComponent<TextInput>(); f && f->Enabled()) {
        target.field = f;
        return target;
      }
      if (Slider* s = owner.GetComponent<Slider>(); s && s->Enabled()) {
        target.slider = s;
        // The catcher may be a child of the slider, so the slider's own box is looked up. DragTo
        // measures the pointer against that rectangle.
        for (const WidgetBox& box : boxes)
          if (box.object == &owner) target.sliderRect = box.rect;
        return target;
      }
    }
    // A catcher that belongs to no control, such as a panel's background, ends the search with an
    // empty target. That keeps a press from falling through to a button underneath.
    return target;
  }
  return target;
}

// Looks for the scroll view directly and not through TargetAt, so the wheel works while the
// pointer is over a button in the list. Of nested scroll views the inner one comes first, as it is
// laid out later.
ScrollRect* ScrollViewAt(const std::vector<WidgetBox>& boxes, const glm::vec2& point) {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    if (ScrollRect* scroll = it->object->GetComponent<ScrollRect>();
        scroll && it->rect.Contains(point) && it->clip.Contains(point))
      return scroll;
  return nullptr;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "<color=#RRGGBB>" at `at`: the colour and the tag's length, or a length of 0.
std::size_t ColourTag(const std::string& text, std::size_t at, glm::vec4& colour) {
  static const std::string open = "<color=#";
  if (text.compare(at, open.size(), open) != 0) return 0;
  const std::size_t digits = at + open.size();
  // Six digits and the closing bracket must fit. The length is tested before the bracket is read,
  // so a tag cut off at the end of the text is not read past its end.
  if (digits + 7 > text.size() || text[digits + 6] != '>') return 0;
  float channel[3];
  for (int k = 0; k < 3; ++k) {
    const int hi = HexDigit(text[digits + 2 * k]), lo = HexDigit(text[digits + 2 * k + 1]);
    if (hi < 0 || lo < 0) return 0;
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, which gives about 0.5.
    channel[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  // The tag has no alpha, so the caller's is kept. The colour is written after all the digits have
  // passed; a malformed tag leaves it as it was.
  colour = {channel[0], channel[1], channel[2], colour.a};
  return open.size() + 7;
}

}  // namespace

// Splits a text into runs of one colour, with a stack so that a closing tag returns to the
// enclosing colour. "Win <color=#FF0000>now</color>!" gives three runs: "Win ", "now" in red, and
// "!". Malformed tags and closing tags without an opening one stay in the text as they are, and an
// unclosed tag colours the rest. Empty text gives no runs.
std::vector<TextRun> ParseMarkup(const std::string& text, const glm::vec4& base) {
  static const std::string close = "</color>";
  std::vector<TextRun> runs;
  std::vector<glm::vec4> colours{base};
  std::string current;
  const auto flush = [&] {
    if (!current.empty()) runs.push_back({current, colours.back()});
    current.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    glm::vec4 colour = colours.back();
    if (const std::size_t tag = ColourTag(text, i, colour); tag > 0) {
      // The text gathered so far belongs to the colour on top of the stack, so it must be flushed
      // before the stack changes. The same holds before the pop below.
      flush();
      colours.push_back(colour);
      i += tag;
    } else if (colours.size() > 1 && text.compare(i, close.size(), close) == 0) {
      flush();
      colours.pop_back();
      i += close.size();
    } else {
      current += text[i++];
    }
  }
  flush();
  return runs;
}

// Takes the smaller ratio so that the whole canvas fits in the window. An empty canvas gives 1,
// which avoids a division by zero.
float CanvasView::Scale() const {
  if (canvasSize.x <= 0.0f || canvasSize.y <= 0.0f) return 1.0f;
  return std::min(windowSize.x / canvasSize.x, windowSize.y / canvasSize.y);
}

// Half of the space left over on each axis, which centres the canvas. A canvas of 1000 by 500 in a
// window of 2000 by 1200 has a scale of 2 and an offset of (0, 100).
glm::vec2 CanvasView::Offset() const { return (windowSize - canvasSize * Scale()) * 0.5f; }

// Undoes ToPixel: offset and scale first, then the flip of y. In the example of Offset, pixel (0,
// 100) is the canvas's top left corner, (0, 500).
glm::vec2 CanvasView::ToCanvas(const glm::vec2& pixel) const {
  const glm::vec2 local = (pixel - Offset()) / Scale();
  return {local.x, canvasSize.y - local.y};
}

glm::vec2 CanvasView::ToPixel(const glm::vec2& canvasPoint) const {
  return Offset() + glm::vec2(canvasPoint.x, canvasSize.y - canvasPoint.y) * Scale();
}

// Starts a press: moves the keyboard focus, remembers the button for PointerUp and begins a slider
// drag. The old field is blurred before the new one is focused, and a press on the field that
// already has the focus does not blur it.
void WidgetInput::PointerDown(const glm::vec2& point) {
  const PointerTarget target = TargetAt(LayOut(*canvas), point);
  // A press anywhere but on the focused field takes the keyboard from it.
  if (TextInput* was = focused.Get(); was && was != target.field) was->Blur();
  focused = target.field;
  if (target.field) target.field->Focus();
  pressed = target.button;
  dragged = nullptr;
  if (Button* b = target.button) {
    EventSystem::SetSelected(&b->gameObject());
    b->PointerDown();
  }
  // A slider that is not interactable still catches the press but does not move. Otherwise its
  // value jumps to the pressed point at once, and its rectangle is kept as it was at the press for
  // the rest of the drag.
  if (Slider* s = target.slider; s && s->interactable) {
    dragged = s;
    dragRect = target.sliderRect;
    DragTo(point);
  }
}

void WidgetInput::PointerMove(const glm::vec2& point) { DragTo(point); }

// Ends a press. The last drag position is applied before the slider is let go, and the button gets
// its PointerUp wherever the release lands.
void WidgetInput::PointerUp(const glm::vec2& point) {
  DragTo(point);
  dragged = nullptr;
  EventSystem::PointerReleased();
  Button* down = pressed.Get();
  // Cleared before the click runs, so a click handler does not find this press still pending.
  pressed = nullptr;
  if (!down) return;
  down->PointerUp();
  // A press dragged off its button is a change of mind, not a click.
  if (TargetAt(LayOut(*canvas), point).button == down) down->Click();
}

// Maps the pointer's x to the slider's range. On a rectangle from 100 to 300, x = 150 is a quarter
// of the way, which is 2.5 in a range of 0 to 10. Past the ends the value stays at the limit, and
// y does not matter. A slider hidden during the drag is left alone.
void WidgetInput::DragTo(const glm::vec2& point) {
  Slider* s = dragged.Get();
  if (!s || !s->gameObject().ActiveInHierarchy()) return;
  const float width = dragRect.Size().x;
  const float f = width > 0.0f ? std::clamp((point.x - dragRect.min.x) / width, 0.0f, 1.0f) : 0.0f;
  s->SetValue(s->MinValue() + (s->MaxValue() - s->MinValue()) * f);
}

void WidgetInput::Wheel(const glm::vec2& point, float turns) {
  const std::vector<WidgetBox> boxes = LayOut(*canvas);
  ScrollRect* scroll = ScrollViewAt(boxes, point);
  if (!scroll || !scroll->content) return;
  const RectTransform* window = scroll->viewport ? scroll->viewport.Get()
                                                 : scroll->gameObject().GetComponent<RectTransform>();
  // The height of the content that does not fit in the window. Where there is none there is
  // nothing to scroll, and the division below would have no valid divisor.
  const float hidden = window ? scroll->content->Size().y - window->Size().y : 0.0f;
  if (hidden <= 0.0f) return;
  // One turn moves the content by 60 canvas units.
  glm::vec2 at = scroll->NormalizedPosition();
  // The position is a fraction of the hidden height: with 600 units hidden, one turn changes it by
  // 0.1.
  at.y = std::clamp(at.y + turns * 60.0f / hidden, 0.0f, 1.0f);
  scroll->SetNormalizedPosition(at);
}

// Presses and releases the first button of that name that a pointer could hit. One that is
// covered, disabled or clipped away is passed over, and the search goes on to the next of the same
// name. False means that nothing was pressed.
bool WidgetInput::ClickNamed(const std::string& name) {
  const std::vector<WidgetBox> boxes = LayOut(*canvas);
  for (const WidgetBox& box : boxes) {
    if (box.object->name != name || !box.object->GetComponent<Button>()) continue;
    // The centre of the visible part, so a button half scrolled out of its list is still pressed
    // where it shows.
    const glm::vec2 centre = box.clip.Intersect(box.rect).Center();
    if (TargetAt(boxes, centre).button != box.object->GetComponent<Button>()) continue;
    PointerDown(centre);
    PointerUp(centre);
    return true;
  }
  return false;
}

// Tries the object's name first, then the caption. The caption must match in full, and the button
// must be reachable as in ClickNamed.
bool WidgetInput::ClickShown(const std::string& nameOrText) {
  if (ClickNamed(nameOrText)) return true;
  const std::vector<WidgetBox> boxes = LayOut(*canvas);
  for (const WidgetBox& box : boxes) {
    Button* button = box.object->GetComponent<Button>();
    if (!button) continue;
    const glm::vec2 centre = box.clip.Intersect(box.rect).Center();
    if (TargetAt(boxes, centre).button != button) continue;
    // The caption is a shown label in the button's own hierarchy.
    bool captioned = false;
    for (const WidgetBox& inner : boxes) {
      const Text* label = inner.object->GetComponent<Text>();
      if (!label || !label->Enabled()) continue;
      // The runs are joined again without their tags, so a caption in several colours compares as
      // plain text.
      std::string plain;
      for (const TextRun& run : ParseMarkup(label->text, label->color)) plain += run.text;
      if (plain != nameOrText) continue;
      for (const Transform* t = &inner.object->transform(); t && !captioned; t = t->Parent())
        captioned = &t->gameObject() == box.object;
      if (captioned) break;
    }
    if (!captioned) continue;
    PointerDown(centre);
    PointerUp(centre);
    return true;
  }
  return false;
}

// Clicks the field to give it the focus, then replaces its value. A field that did not get the
// focus, for instance because something covers it, is passed over.
bool WidgetInput::TypeInto(const std::string& name, const std::string& text) {
  const std::vector<WidgetBox> boxes = LayOut(*canvas);
  for (const WidgetBox& box : boxes) {
    TextInput* field = box.object->GetComponent<TextInput>();
    if (box.object->name != name || !field || !field->Enabled() || !field->interactable) continue;
    const glm::vec2 centre = box.clip.Intersect(box.rect).Center();
    PointerDown(centre);
    PointerUp(centre);
    if (FocusedField() != field) continue;
    // Selecting the old value first makes the new text take its place instead of joining it.
    field->Press(TextInput::Key::SelectAll);
    field->Insert(text);
    return true;
  }
  return false;
}

// The remembered field counts only while it still has the focus itself and is shown; otherwise
// there is no field to type into.
TextInput* WidgetInput::FocusedField() const {
  TextInput* field = focused.Get();
  return field && field->Focused() && field->gameObject().ActiveInHierarchy() ? field : nullptr;
}

namespace {

ImU32 Colour(const glm::vec4& c, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

// The symbols of the command types and of the run controls, drawn in the image's tint inside
// its square.
bool DrawSymbol(ImDrawList& list, const std::string& sprite, ImVec2 a, ImVec2 b, ImU32 colour) {
  // The symbol is sized by the shorter side and centred, so it is not stretched in an oblong box.
  // `at` takes coordinates from about -1 to 1 around the centre with y downwards: for a size of
  // 100, at(0, -1) lies 38 pixels above it.
  const float size = std::min(b.x - a.x, b.y - a.y);
  const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
  const float r = size * 0.38f;
  const float line = std::max(1.5f, size * 0.11f);
  const auto at = [&](float x, float y) { return ImVec2(c.x + x * r, c.y + y * r); };
  if (sprite == "icon_forward" || sprite == "icon_reverse") {
    const float d = sprite == "icon_forward" ? -1.0f : 1.0f;
    list.AddTriangleFilled(at(0, d), at(-0.8f, d * 0.1f), at(0.8f, d * 0.1f), colour);
    // The shaft lies on the side away from the tip. The choices keep the first corner above the
    // second for both directions.
    list.AddRectFilled(at(-0.3f, d > 0 ? -0.9f : 0.1f), at(0.3f, d > 0 ? -0.1f : 0.9f), colour);
  } else if (sprite == "icon_right" || sprite == "icon_left") {
    const float d = sprite == "icon_right" ? 1.0f : -1.0f;
    list.AddTriangleFilled(at(d, 0), at(d * 0.1f, -0.8f), at(d * 0.1f, 0.8f), colour);
    list.AddRectFilled(at(d > 0 ? -0.9f : 0.1f, -0.3f), at(d > 0 ? 0.1f : 0.9f, 0.3f), colour);
  } else if (sprite == "icon_brake") {
    list.AddNgon(c, r, colour, 8, line);
    list.AddRectFilled(at(-0.5f, -0.15f), at(0.5f, 0.15f), colour);
  } else if (sprite == "icon_no_command") {
    list.AddLine(at(-0.6f, -0.6f), at(0.6f, 0.6f), colour, line);
    list.AddLine(at(-0.6f, 0.6f), at(0.6f, -0.6f), colour, line);
  } else if (sprite == "icon_play") {
    list.AddTriangleFilled(at(-0.6f, -0.8f), at(0.8f, 0.0f), at(-0.6f, 0.8f), colour);
  } else if (sprite == "icon_stop") {
    list.AddRectFilled(at(-0.65f, -0.65f), at(0.65f, 0.65f), colour, size * 0.05f);
  } else if (sprite == "icon_up" || sprite == "icon_down") {
    const float d = sprite == "icon_up" ? -1.0f : 1.0f;
    list.AddTriangleFilled(at(0, d * 0.6f), at(-0.7f, -d * 0.4f), at(0.7f, -d * 0.4f), colour);
  } else if (sprite == "icon_star") {
    ImVec2 points[10];
    for (int k = 0; k < 10; ++k) {
      // Starts at the top and steps by 36 degrees; even points are the tips and odd points the
      // notches at 0.45 of the radius.
      const float angle = -1.5707964f + static_cast<float>(k) * 0.62831855f;
      const float radius = k % 2 == 0 ? 1.0f : 0.45f;
      points[k] = at(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    // The fan's triangles share edges; smoothing each edge on its own would draw a faint seam
    // along every one of them.
    const ImDrawListFlags flags = list.Flags;
    list.Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int k = 0; k < 10; ++k) list.AddTriangleFilled(c, points[k], points[(k + 1) % 10], colour);
    list.Flags = flags;
  } else if (sprite == "icon_lock" || sprite == "icon_unlock") {
    // A padlock: the body, a keyhole, and the shackle, raised and swung open when unlocked.
    const ImU32 hole = IM_COL32(20, 22, 28, 255);
    list.AddRectFilled(at(-0.75f, -0.05f), at(0.75f, 0.95f), colour, size * 0.06f);
    list.AddCircleFilled(at(0.0f, 0.35f), r * 0.16f, hole);
    list.AddRectFilled(at(-0.06f, 0.35f), at(0.06f, 0.7f), hole);
    const bool open = sprite == "icon_unlock";
    const ImVec2 centre = open ? at(0.45f, -0.45f) : at(0.0f, -0.15f);
    const float radius = r * 0.48f;
    // With y downwards, the angles from pi to two pi run over the top, from the left end of the
    // shackle to the right.
    list.PathArcTo(centre, radius, 3.1415927f, 6.2831853f, 16);
    list.PathStroke(colour, 0, line);
    // Closed, the left leg runs down into the body, whose top is at -0.05. Open, it ends at -0.35
    // and hangs free.
    list.AddLine(ImVec2(centre.x - radius, centre.y), ImVec2(centre.x - radius, open ? centre.y + r * 0.1f : c.y),
                 colour, line);
    list.AddLine(ImVec2(centre.x + radius, centre.y), ImVec2(centre.x + radius, c.y), colour, line);
  } else if (sprite == "icon_glow") {
    // A soft disc: rings of falling opacity, brightest at the middle.
    ImVec4 tint = ImGui::ColorConvertU32ToFloat4(colour);
    const float alpha = tint.w;
    // The largest disc goes first and the smaller ones on top of it, so the opacity adds up
    // towards the middle. The outermost has 0.08 of the tint's alpha.
    for (int k = 6; k >= 1; --k) {
      const float f = static_cast<float>(k) / 6.0f;
      tint.w = alpha * (1.0f - f) * 0.5f + alpha * 0.08f;
      list.AddCircleFilled(c, size * 0.5f * f, ImGui::ColorConvertFloat4ToU32(tint), 32);
    }
  } else {
    // An unknown name draws nothing here; DrawWidgets then shows the image as an outline.
    return false;
  }
  return true;
}

// Draws a label in one of two ways: text of a single colour is broken into lines, while text of
// several colours is set on one line without wrapping. Without a TextAlign the text starts at the
// left and is centred vertically.
void DrawText(ImDrawList& list, ImFont* font, const WidgetBox& box, const Text& label, ImVec2 a,
              ImVec2 b, float scale) {
  if (label.text.empty()) return;
  const float size = static_cast<float>(label.fontSize) * scale * box.scale.y;
  const std::vector<TextRun> runs = ParseMarkup(label.text, label.color);
  glm::vec2 align(0.0f, 0.5f);
  if (const TextAlign* placed = box.object->GetComponent<TextAlign>()) align = placed->align;
  if (runs.size() == 1) {
    // One colour: line breaks are kept, and a line wider than its box wraps at a word, so a long
    // message stays inside its panel. Each line is aligned on its own.
    const std::string& text = runs.front().text;
    const float boxWidth = std::max(b.x - a.x, 1.0f);
    const float scaleOfFont = size / font->FontSize;
    // The lines are pointers into the text of the first run, so `runs` must stay unchanged until
    // they are drawn.
    std::vector<std::pair<const char*, const char*>> lines;
    for (const char* at = text.c_str(); ;) {
      const char* end = std::strchr(at, '\n');
      if (!end) end = text.c_str() + text.size();
      for (const char* from = at; ;) {
        const char* cut = font->CalcWordWrapPositionA(scaleOfFont, from, end, boxWidth);
        // If the wrap makes no progress, the rest of the line is taken whole; otherwise the loop
        // would not end. An empty line also comes through here and keeps its height.
        if (cut <= from) cut = end;
        // Spaces at the break are dropped on both sides, so they do not shift a centred or
        // right-aligned line.
        const char* last = cut;
        while (last > from && last[-1] == ' ') --last;
        lines.push_back({from, last});
        from = cut;
        while (from < end && *from == ' ') ++from;
        if (from >= end) break;
      }
      if (*end != '\n') break;
      at = end + 1;
    }
    const float lineHeight = size;
    const float height = lineHeight * static_cast<float>(lines.size());
    // An alignment of 1 puts the block at the top and 0 at the bottom. Two lines of 20 in a box
    // 100 high, at 0.5, start 30 below its top.
    float y = a.y + (b.y - a.y - height) * (1.0f - align.y);
    for (const auto& [from, to] : lines) {
      const float width = font->CalcTextSizeA(size, 1e9f, 0.0f, from, to).x;
      list.AddText(font, size, ImVec2(a.x + (b.x - a.x - width) * align.x, y), Colour(runs.front().color), from, to);
      y += lineHeight;
    }
    return;
  }
  // The runs are measured together first, so that they are aligned as one line and not each on its
  // own.
  float width = 0.0f;
  for (const TextRun& run : runs) width += font->CalcTextSizeA(size, 1e9f, 0.0f, run.text.c_str()).x;
  // Canvas y grows upwards, pixels downwards: a bottom alignment is at the larger pixel y.
  float x = a.x + (b.x - a.x - width) * align.x;
  const float y = a.y + (b.y - a.y - size) * (1.0f - align.y);
  for (const TextRun& run : runs) {
    list.AddText(font, size, ImVec2(x, y), Colour(run.color), run.text.c_str());
    x += font->CalcTextSizeA(size, 1e9f, 0.0f, run.text.c_str()).x;
  }
}

// A text field: its value (or its dimmed placeholder) left-aligned, the selection behind it and
// the caret while it has the keyboard.
void DrawField(ImDrawList& list, ImFont* font, const TextInput& field, ImVec2 a, ImVec2 b, float scale) {
  const float size = static_cast<float>(field.fontSize) * scale;
  const float pad = 8.0f * scale;
  const float y = (a.y + b.y - size) * 0.5f;
  const std::string& value = field.Value();
  // The width of the text before a byte offset, which places the caret and both ends of the
  // selection.
  const auto widthTo = [&](std::size_t at) {
    return font->CalcTextSizeA(size, 1e9f, 0.0f, value.data(), value.data() + at).x;
  };
  const float x = a.x + pad;
  if (field.HasSelection()) {
    // The caret can stand on either side of the anchor, depending on which way the selection was
    // made.
    const std::size_t from = std::min(field.Caret(), field.Anchor()), to = std::max(field.Caret(), field.Anchor());
    list.AddRectFilled(ImVec2(x + widthTo(from), y), ImVec2(x + widthTo(to), y + size), IM_COL32(60, 120, 200, 200));
  }
  if (value.empty() && !field.placeholder.empty()) {
    list.AddText(font, size, ImVec2(x, y), Colour(field.color, 0.45f), field.placeholder.c_str());
  } else {
    list.AddText(font, size, ImVec2(x, y), Colour(field.color), value.c_str());
  }
  if (field.Focused()) {
    const float cx = x + widthTo(field.Caret());
    list.AddLine(ImVec2(cx, y), ImVec2(cx, y + size), Colour(field.color), std::max(1.0f, 2.0f * scale));
  }
}

}  // namespace

// Paints the boxes in list order, so later ones cover earlier ones, in agreement with TargetAt.
// Within a box the order is image, outline, slider, label, field. Without a font the texts are
// left out and the rest is still drawn.
void DrawWidgets(const std::vector<WidgetBox>& boxes, const CanvasView& view, ImDrawList& list,
                 ImFont* font) {
  const float scale = view.Scale();
  for (const WidgetBox& box : boxes) {
    if (box.clip.Size().x <= 0.0f || box.clip.Size().y <= 0.0f) continue;
    // Canvas y grows upwards, so the top left pixel comes from the smallest x and the largest y.
    // The clip is converted in the same way.
    const glm::vec2 topLeft = view.ToPixel({box.rect.min.x, box.rect.max.y});
    const glm::vec2 bottomRight = view.ToPixel({box.rect.max.x, box.rect.min.y});
    const ImVec2 a(topLeft.x, topLeft.y), b(bottomRight.x, bottomRight.y);
    const glm::vec2 clipA = view.ToPixel({box.clip.min.x, box.clip.max.y});
    const glm::vec2 clipB = view.ToPixel({box.clip.max.x, box.clip.min.y});
    // Each push needs the pop at the end of the loop body, so skipping a box has to happen before
    // this line.
    list.PushClipRect(ImVec2(clipA.x, clipA.y), ImVec2(clipB.x, clipB.y), true);
    const WidgetStyle* style = box.object->GetComponent<WidgetStyle>();
    const float rounding = style ? style->rounding * scale : 0.0f;
    if (const UiImage* image = box.object->GetComponent<UiImage>(); image && image->Enabled()) {
      // An image without a sprite name is a plain filled rectangle, which is how panels and button
      // faces get their colour.
      if (image->sprite.empty()) {
        list.AddRectFilled(a, b, Colour(image->color), rounding);
      } else if (!DrawSymbol(list, image->sprite, a, b, Colour(image->color))) {
        list.AddRect(a, b, Colour(image->color), rounding);
      }
    }
    if (style && style->outline.a > 0.0f)
      list.AddRect(a, b, Colour(style->outline), rounding, 0, style->outlineWidth * scale);
    if (const Slider* slider = box.object->GetComponent<Slider>(); slider && slider->Enabled()) {
      const float midY = (a.y + b.y) * 0.5f;
      const float thick = std::max(3.0f, (b.y - a.y) * 0.3f);
      const float f = std::clamp(slider->NormalizedValue(), 0.0f, 1.0f);
      const float fillX = a.x + (b.x - a.x) * f;
      list.AddRectFilled(ImVec2(a.x, midY - thick * 0.5f), ImVec2(b.x, midY + thick * 0.5f),
                         IM_COL32(20, 24, 32, 160), thick * 0.5f);
      list.AddRectFilled(ImVec2(a.x, midY - thick * 0.5f), ImVec2(fillX, midY + thick * 0.5f),
                         IM_COL32(110, 200, 255, 255), thick * 0.5f);
      // The knob is drawn just for a slider that can be moved; without it the bar reads as a
      // gauge.
      if (slider->interactable)
        list.AddCircleFilled(ImVec2(fillX, midY), thick * 1.1f, IM_COL32(240, 244, 250, 255));
    }
    if (const Text* label = box.object->GetComponent<Text>(); label && label->Enabled() && font)
      DrawText(list, font, box, *label, a, b, scale);
    if (const TextInput* field = box.object->GetComponent<TextInput>(); field && field->Enabled() && font)
      DrawField(list, font, *field, a, b, scale);
    list.PopClipRect();
  }
}

}  // namespace voltrix::screens
