#pragma once
// A one-line text field: typed text arrives as SDL's text-input events (composed characters,
// key repeat and keyboard layouts are SDL's business), the caret and a selection move with the
// arrow keys, Home and End (Shift extends the selection), Backspace and Delete remove a
// character or the selection, Ctrl+A/C/X/V select all, copy, cut and paste through SDL's
// clipboard, and Enter submits. Positions are byte offsets into the UTF-8 value, always on a
// character boundary; the length limit counts characters.
#include <cstddef>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/widgets/event.h"

union SDL_Event;

namespace voltrix {

class TextInput final : public Component {
 public:
  VOLTRIX_COMPONENT(TextInput)
  /// A field that is not interactable takes no focus and no input.
  bool interactable = true;
  /// The most characters the value holds; 0 for no limit.
  std::size_t maxLength = 32;
  /// Shown, dimmed, while the value is empty.
  std::string placeholder;
  /// Letter height in interface units, and the colour of the text.
  int fontSize = 18;
  glm::vec4 color{1.0f};
  /// Raised after every change of the value, with the new value.
  Event<std::string> onValueChanged;
  /// Raised by Enter, with the value.
  Event<std::string> onSubmit;

  const std::string& Value() const { return value; }
  /// Replaces the value (cut to the length limit, on a character boundary); the caret goes to
  /// its end.
  void SetValue(const std::string& text);
  /// The caret's byte offset.
  std::size_t Caret() const { return caret; }
  /// The other end of the selection; equal to the caret when nothing is selected.
  std::size_t Anchor() const { return anchor; }
  bool HasSelection() const { return caret != anchor; }
  std::string SelectedText() const;

  bool Focused() const { return focused; }
  /// Takes the keyboard: SDL starts sending text-input events.
  void Focus();
  /// Lets go of the keyboard.
  void Blur();

  /// Typed text (UTF-8): replaces the selection, or goes in at the caret, as far as the length
  /// limit allows whole characters.
  void Insert(const std::string& text);

  enum class Key { Left, Right, Home, End, Backspace, Delete, Enter, SelectAll, Copy, Cut, Paste };
  /// An editing key; `extend` (Shift) grows the selection instead of dropping it.
  void Press(Key key, bool extend = false);

  /// A window event while focused: text input and the editing keys (repeats included, so a held
  /// Backspace goes on deleting). True when the field used it.
  bool HandleEvent(const SDL_Event& event);

  void OnDisable() override { Blur(); }
  void VisitFields(FieldVisitor& v) override;

 private:
  void Changed();
  // Removes the selection; true when there was one.
  bool DeleteSelection();
  std::string value;
  std::size_t caret = 0;
  std::size_t anchor = 0;
  bool focused = false;
};

}  // namespace voltrix
