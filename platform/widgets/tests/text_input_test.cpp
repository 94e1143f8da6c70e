// The one-line text field: editing by keys and typed text, the length limit in characters,
// the clipboard through SDL, and SDL's own events (typed text, held keys).
#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/widgets/text_input.h"

namespace voltrix {
namespace {

using Key = TextInput::Key;

// SDL's clipboard and text input need its video layer; the dummy driver keeps the clipboard
// inside the process, so no display is needed.
class TextField : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  TextField() {
    field = GameObject::Create("Field")->AddComponent<TextInput>();
    field->onValueChanged.AddListener([this](std::string v) { changes.push_back(std::move(v)); });
    field->onSubmit.AddListener([this](std::string v) { submitted.push_back(std::move(v)); });
  }

  static SDL_Event KeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
  }
  static std::string Clipboard() {
    char* text = SDL_GetClipboardText();
    const std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
  }
  static SDL_Event Typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
  }

  Engine engine;
  TextInput* field = nullptr;
  std::vector<std::string> changes;
  std::vector<std::string> submitted;
};

TEST_F(TextField, KeysEditAtTheCaretAndOverTheSelection) {
  struct Step {
    Key key;
    bool shift;
    const char* value;
    std::size_t caret;
    std::size_t anchor;
  };
  field->SetValue("race day");
  // From the end: select "day" leftwards, replace it, walk and delete.
  const Step steps[] = {
      {Key::Left, true, "race day", 7, 8},  {Key::Left, true, "race day", 6, 8},
      {Key::Left, true, "race day", 5, 8},  {Key::Backspace, false, "race ", 5, 5},
      {Key::Home, false, "race ", 0, 0},    {Key::Delete, false, "ace ", 0, 0},
      {Key::End, true, "ace ", 4, 0},       {Key::Left, false, "ace ", 0, 0},
      {Key::Right, false, "ace ", 1, 1},    {Key::Backspace, false, "ce ", 0, 0},
      {Key::Backspace, false, "ce ", 0, 0}, {Key::End, false, "ce ", 3, 3},
      {Key::Delete, false, "ce ", 3, 3},    {Key::SelectAll, false, "ce ", 3, 0},
      {Key::Right, false, "ce ", 3, 3},
  };
  for (const Step& s : steps) {
    field->Press(s.key, s.shift);
    EXPECT_EQ(field->Value(), s.value) << static_cast<int>(s.key);
    EXPECT_EQ(field->Caret(), s.caret) << static_cast<int>(s.key);
    EXPECT_EQ(field->Anchor(), s.anchor) << static_cast<int>(s.key);
  }
  // A change is told only when the value changed: a Backspace at the start is none.
  EXPECT_EQ(changes, (std::vector<std::string>{"race day", "race ", "ace ", "ce "}));
  field->Insert("Lap");
  EXPECT_EQ(field->Value(), "ce Lap");
  field->Press(Key::Home);
  field->Insert("Ra");
  EXPECT_EQ(field->Value(), "Race Lap");
  EXPECT_EQ(field->Caret(), 2u);
}

TEST_F(TextField, WholeCharactersAreStepped) {
  // "Ä" is two bytes and "€" three: the caret never stops inside one.
  field->SetValue("AÄ€");
  field->Press(Key::Left);
  EXPECT_EQ(field->Caret(), 3u);
  field->Press(Key::Left);
  EXPECT_EQ(field->Caret(), 1u);
  field->Press(Key::Delete);
  EXPECT_EQ(field->Value(), "A€");
  field->Press(Key::End);
  field->Press(Key::Backspace);
  EXPECT_EQ(field->Value(), "A");
}

TEST_F(TextField, TheLengthLimitCountsCharactersAndCutsTypedTextAndPastes) {
  struct Case {
    std::size_t limit;
    const char* before;
    const char* typed;
    const char* after;
  };
  const Case cases[] = {
      {5, "abc", "defgh", "abcde"},
      {5, "abcde", "x", "abcde"},
      {3, "", "ÄÖÜß", "ÄÖÜ"},
      {0, "abc", "defgh", "abcdefgh"},
      // A line of its own: line breaks become spaces, other control characters go.
      {20, "", "two\nlines\tand\x07 bell", "two lines and bell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    field->maxLength = c.limit;
    field->SetValue(c.before);
    field->Insert(c.typed);
    EXPECT_EQ(field->Value(), c.after);
    EXPECT_EQ(field->Caret(), std::string(c.after).size());
  }
  // Typing over a selection makes room first.
  field->maxLength = 5;
  field->SetValue("abcde");
  field->Press(Key::Left, true);
  field->Press(Key::Left, true);
  field->Insert("XYZ");
  EXPECT_EQ(field->Value(), "abcXY");
  // A value set from elsewhere keeps to the limit as well.
  field->SetValue("toolongvalue");
  EXPECT_EQ(field->Value(), "toolo");
}

TEST_F(TextField, CopyCutAndPasteGoThroughTheClipboard) {
  field->SetValue("opponent");
  field->Press(Key::Home);
  for (int i = 0; i < 3; ++i) field->Press(Key::Right, true);
  EXPECT_EQ(field->SelectedText(), "opp");
  field->Press(Key::Copy);
  EXPECT_EQ(Clipboard(), "opp");
  field->Press(Key::End);
  field->Press(Key::Paste);
  EXPECT_EQ(field->Value(), "opponentopp");
  field->Press(Key::SelectAll);
  field->Press(Key::Cut);
  EXPECT_EQ(field->Value(), "");
  EXPECT_EQ(Clipboard(), "opponentopp");
  // Something pasted from elsewhere keeps to one line and to the limit.
  ASSERT_EQ(SDL_SetClipboardText("Grand\nPrix of the Canyon Roads"), 0);
  field->maxLength = 10;
  field->Press(Key::Paste);
  EXPECT_EQ(field->Value(), "Grand Prix");
}

TEST_F(TextField, SdlEventsReachOnlyAFocusedInteractableField) {
  EXPECT_FALSE(field->HandleEvent(Typed("a")));
  EXPECT_EQ(field->Value(), "");
  field->Focus();
  EXPECT_TRUE(SDL_IsTextInputActive());
  EXPECT_TRUE(field->HandleEvent(Typed("Rä")));
  EXPECT_TRUE(field->HandleEvent(Typed("ce")));
  // The printable key behind typed text is the field's too, so the game's keys stay quiet.
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_n)));
  EXPECT_EQ(field->Value(), "Räce");
  // Held keys repeat; a held Enter submits once.
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_BACKSPACE)));
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_BACKSPACE, KMOD_NONE, true)));
  EXPECT_EQ(field->Value(), "Rä");
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_LEFT, KMOD_LSHIFT)));
  EXPECT_EQ(field->SelectedText(), "ä");
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_c, KMOD_LCTRL)));
  EXPECT_EQ(Clipboard(), "ä");
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_RETURN)));
  EXPECT_TRUE(field->HandleEvent(KeyDown(SDLK_RETURN, KMOD_NONE, true)));
  EXPECT_EQ(submitted, std::vector<std::string>{"Rä"});
  // Keys that are not the field's go on to the game.
  EXPECT_FALSE(field->HandleEvent(KeyDown(SDLK_ESCAPE)));
  EXPECT_FALSE(field->HandleEvent(KeyDown(SDLK_F11)));
  // Hidden, the field lets go of the keyboard.
  field->gameObject().SetActive(false);
  EXPECT_FALSE(field->Focused());
  EXPECT_FALSE(SDL_IsTextInputActive());
  field->gameObject().SetActive(true);
  field->interactable = false;
  field->Focus();
  EXPECT_FALSE(field->Focused());
  field->Insert("x");
  EXPECT_EQ(field->Value(), "Rä");
}

}  // namespace
}  // namespace voltrix
