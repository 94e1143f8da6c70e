/*
 * Edits one line of UTF-8 text. The caret and the anchor are byte offsets into the value, and the
 * selection is whatever lies between them; moves go through Previous and Next so that they step
 * over whole characters. HandleEvent takes SDL events while the field has focus and turns them
 * into Press and Insert. A paste also ends in Insert, so typed and pasted text meet the same line
 * cleaning and length limit.
 */
#include "platform/widgets/text_input.h"

#include <SDL.h>

#include <algorithm>

namespace voltrix {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx; in "€" (E2 82 AC) the last
// two match.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// From the end of "AÄ€", offset 6, this passes the continuation bytes at 5 and 4 and stops at 3,
// where "€" starts.
std::size_t Previous(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && Continuation(s[at])) --at;
  return at;
}

std::size_t Next(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && Continuation(s[at])) ++at;
  return at;
}

// Counts the bytes that start a character: "AÄ€" has six bytes but gives 3.
std::size_t Characters(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !Continuation(c); }));
}

// The longest start of `s` of at most `count` characters.
std::string FirstCharacters(const std::string& s, std::size_t count) {
  std::size_t end = 0;
  // Advancing by whole characters keeps the cut from splitting one: three characters of "ÄÖÜß" end
  // at byte 6.
  for (std::size_t taken = 0; taken < count && end < s.size(); ++taken) end = Next(s, end);
  return s.substr(0, end);
}

// One line: pasted line breaks and tabs become spaces, other control characters go.
std::string OneLine(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\n' || c == '\r' || c == '\t') {
      // A line feed right after a space adds nothing, so a "\r\n" pair becomes one space and not
      // two.
      if (c != '\n' || out.empty() || out.back() != ' ') out += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      // Bytes from 0x80 up must get through, as they carry the non-ASCII characters; without the
      // unsigned cast they could compare as negative and be dropped.
      out += c;
    }
  }
  return out;
}

}  // namespace

// Works on a field that is not interactable too, unlike Insert and Press, and puts the caret at
// the end.
void TextInput::SetValue(const std::string& text) {
  const std::string line = OneLine(text);
  value = maxLength > 0 ? FirstCharacters(line, maxLength) : line;
  caret = anchor = value.size();
  Changed();
}

std::string TextInput::SelectedText() const {
  const std::size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
  return value.substr(from, to - from);
}

void TextInput::Focus() {
  if (!interactable || focused) return;
  focused = true;
  SDL_StartTextInput();
}

// SDL's text input is a single switch for the whole program, so a field without focus returns
// before turning it off.
void TextInput::Blur() {
  if (!focused) return;
  focused = false;
  anchor = caret;
  SDL_StopTextInput();
}

// Does not raise the change event itself; the caller does, so replacing a selection is told once
// and not twice.
bool TextInput::DeleteSelection() {
  if (!HasSelection()) return false;
  const std::size_t from = std::min(caret, anchor), to = std::max(caret, anchor);
  value.erase(from, to - from);
  caret = anchor = from;
  return true;
}

void TextInput::Insert(const std::string& text) {
  if (!interactable) return;
  std::string typed = OneLine(text);
  // The selection goes before the room is measured. With a limit of 5 and "de" selected in
  // "abcde", typing "XYZ" leaves "abc", room for 2, and so "abcXY".
  const bool removed = DeleteSelection();
  if (maxLength > 0) {
    // The comparison guards the unsigned subtraction, which would wrap to a huge number if the
    // value were already longer than the limit.
    const std::size_t room = maxLength > Characters(value) ? maxLength - Characters(value) : 0;
    typed = FirstCharacters(typed, room);
  }
  if (typed.empty()) {
    // Even when nothing is left to insert, removing the selection has changed the value.
    if (removed) Changed();
    return;
  }
  value.insert(caret, typed);
  caret = anchor = caret + typed.size();
  Changed();
}

void TextInput::Press(Key key, bool extend) {
  if (!interactable) return;
  // With extend set the anchor stays behind, and the selection grows or shrinks with the caret.
  const auto moveTo = [&](std::size_t at) {
    caret = at;
    if (!extend) anchor = caret;
  };
  switch (key) {
    case Key::Left:
      // Without Shift, a selection collapses to its start.
      if (!extend && HasSelection()) return moveTo(std::min(caret, anchor));
      return moveTo(Previous(value, caret));
    case Key::Right:
      if (!extend && HasSelection()) return moveTo(std::max(caret, anchor));
      return moveTo(Next(value, caret));
    case Key::Home: return moveTo(0);
    case Key::End: return moveTo(value.size());
    case Key::Backspace:
      if (!DeleteSelection()) {
        // At the start there is nothing to delete, so no change is reported.
        if (caret == 0) return;
        const std::size_t from = Previous(value, caret);
        value.erase(from, caret - from);
        caret = anchor = from;
      }
      return Changed();
    case Key::Delete:
      if (!DeleteSelection()) {
        if (caret >= value.size()) return;
        value.erase(caret, Next(value, caret) - caret);
        anchor = caret;
      }
      return Changed();
    case Key::Enter: onSubmit.Invoke(value); return;
    case Key::SelectAll:
      anchor = 0;
      caret = value.size();
      return;
    case Key::Copy:
    case Key::Cut:
      if (!HasSelection()) return;
      SDL_SetClipboardText(SelectedText().c_str());
      if (key == Key::Cut) {
        DeleteSelection();
        Changed();
      }
      return;
    case Key::Paste: {
      if (!SDL_HasClipboardText()) return;
      char* pasted = SDL_GetClipboardText();
      // SDL hands over an allocated string that the caller must free, so the text is copied first.
      const std::string text = pasted ? pasted : "";
      SDL_free(pasted);
      Insert(text);
      return;
    }
  }
}

// The result tells the caller whether the field used the event; false leaves it for others.
bool TextInput::HandleEvent(const SDL_Event& event) {
  if (!focused || !interactable) return false;
  if (event.type == SDL_TEXTINPUT) {
    Insert(event.text.text);
    return true;
  }
  if (event.type != SDL_KEYDOWN) return false;
  const SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool command = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (event.key.keysym.sym) {
    case SDLK_LEFT: Press(Key::Left, shift); return true;
    case SDLK_RIGHT: Press(Key::Right, shift); return true;
    case SDLK_HOME: Press(Key::Home, shift); return true;
    case SDLK_END: Press(Key::End, shift); return true;
    case SDLK_BACKSPACE: Press(Key::Backspace); return true;
    case SDLK_DELETE: Press(Key::Delete); return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // A held Enter submits once.
      if (!event.key.repeat) Press(Key::Enter);
      // Repeats are still claimed, so a held Enter does not pass on to the game.
      return true;
    default: break;
  }
  if (!command) {
    // Printable keys arrive again as text input; the field keeps them from the game's keys.
    return event.key.keysym.sym >= SDLK_SPACE && event.key.keysym.sym < SDLK_DELETE;
  }
  switch (event.key.keysym.sym) {
    case SDLK_a: Press(Key::SelectAll); return true;
    case SDLK_c: Press(Key::Copy); return true;
    case SDLK_x: Press(Key::Cut); return true;
    case SDLK_v: Press(Key::Paste); return true;
    default: return false;
  }
}

void TextInput::Changed() { onValueChanged.Invoke(value); }

void TextInput::VisitFields(FieldVisitor& v) {
  Field(v, "interactable", interactable);
  Field(v, "placeholder", placeholder);
  Field(v, "fontSize", fontSize);
  Field(v, "color", color);
  Field(v, "value", value);
  onValueChanged.VisitFields(v, "onValueChanged");
  onSubmit.VisitFields(v, "onSubmit");
}

}  // namespace voltrix
