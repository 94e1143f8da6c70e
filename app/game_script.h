#pragma once
// Scripted input for the game window: timed clicks, key presses, wheel turns and screenshots,
// read from a text file, so a screen state can be reached and pictured without a player
// (voltrix --script FILE). One event a line, "#" starts a comment:
//
//   <frame> click <x> <y>            a click at window pixel (x, y), from the top left
//   <frame> press <Button>           a click on the button of that name where it is shown or,
//                                    when none has the name, on the shown button whose caption
//                                    reads so (the rest of the line: "press Play this road")
//   <frame> wheel <x> <y> <turns>    the wheel turned over window pixel (x, y)
//   <frame> key <Key>                N, P, Shift+N, Shift+P (roads and packs), Space (play/stop,
//                                    or in the menus: play the road shown), or any key by its
//                                    SDL name (Escape, Return, ".", F11, Backspace, K, ...),
//                                    pressed as the keyboard would
//   <frame> type <Field> <text>      the rest of the line typed over the value of the shown
//                                    text field of that name (it takes the keyboard first;
//                                    "key Return" then submits it)
//   <frame> shot <file.png>          a picture of that frame, as drawn
//   <frame> dump <file.json>         the shown screen and its widgets, as JSON
//
// Frames count from 1; an event at frame F happens just before frame F runs (a shot or a dump
// just after it is drawn). A line that cannot be carried out (a press that finds nothing, a
// file that cannot be written) ends the game with a one-line error.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix::screens {
struct GameScreen;
}

namespace voltrix::app {

using screens::GameScreen;

/// What the keyboard does in the level screen.
enum class KeyAction { NextRoad, PreviousRoad, NextPack, PreviousPack, PlayOrStop, PauseOrResume, StepOnce };

/// The action of a key's script name ("N", "Shift+P", "Space"), or none.
std::optional<KeyAction> KeyActionNamed(const std::string& name);
/// The run's own keys, by SDL key code: Return pauses and resumes a run, "." runs one fixed
/// step of a paused run. Scripts send them as the keyboard does ("key Return", "key ."), so a
/// text field or the road editor takes them first where one has the keys.
std::optional<KeyAction> RunKeyAction(int sdlKey);

/// Does what the key does on the level selection, the pack choice, the level and the run:
/// steps the road or pack (the next pack the player may enter), starts a run while editing and
/// stops one while it runs, or in the menus plays the road shown; pauses, resumes and steps a
/// run that plays. Elsewhere the keys do nothing.
void ApplyKeyAction(GameScreen& screen, KeyAction action);

/// One scripted event.
struct ScriptEvent {
  enum class Kind { Click, Press, Wheel, Key, Type, Shot, Dump };
  long frame = 1;
  /// The script line it came from, for errors.
  int line = 0;
  Kind kind = Kind::Click;
  /// Window pixels for clicks and the wheel.
  glm::vec2 pixel{0.0f};
  float turns = 0.0f;
  /// The button's name, the key's name, the typed text or the picture's or dump's file.
  std::string text;
  /// The text field typed into.
  std::string field;
  /// A key the level screens know by its script name, or else the key's SDL key code.
  std::optional<KeyAction> key;
  int keyCode = 0;
};

/// A read script, or the sentence naming the line that is wrong.
struct [[nodiscard]] ScriptRead {
  std::vector<ScriptEvent> events;
  std::string error;
  bool Ok() const { return error.empty(); }
};

/// Reads a script's text; events come out in frame order (file order within a frame).
ScriptRead ParseScript(const std::string& text);
/// Reads a script file.
ScriptRead ReadScriptFile(const std::string& path);

/// The last frame an event names, or 0 for none.
long LastScriptFrame(const std::vector<ScriptEvent>& events);

}  // namespace voltrix::app
