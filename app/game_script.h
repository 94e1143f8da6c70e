#pragma once
// Scripted input for the game window: timed clicks, key presses, wheel turns and screenshots,
// read from a text file, so a screen state can be reached and pictured without a player
// (voltrix --script FILE). One event a line, "#" starts a comment:
//
//   <frame> click <x> <y>            a click at window pixel (x, y), from the top left
//   <frame> press <ButtonName>       a click on the named button where it is shown
//   <frame> wheel <x> <y> <turns>    the wheel turned over window pixel (x, y)
//   <frame> key <Key>                N, P, Shift+N, Shift+P (roads and packs), Space (play/stop,
//                                    or in the menus: play the road shown)
//   <frame> shot <file.png>          a picture of that frame, as drawn
//
// Frames count from 1; an event at frame F happens just before frame F runs.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace voltrix::app {

struct GameScreen;

/// What the keyboard does in the level screen.
enum class KeyAction { NextRoad, PreviousRoad, NextPack, PreviousPack, PlayOrStop };

/// The action of a key's script name ("N", "Shift+P", "Space"), or none.
std::optional<KeyAction> KeyActionNamed(const std::string& name);

/// Does what the key does: steps the road or pack (the next pack the player may enter), starts a
/// run while editing and stops one while it runs, or in the menus plays the road shown.
void ApplyKeyAction(GameScreen& screen, KeyAction action);

/// One scripted event.
struct ScriptEvent {
  enum class Kind { Click, Press, Wheel, Key, Shot };
  long frame = 1;
  Kind kind = Kind::Click;
  /// Window pixels for clicks and the wheel.
  glm::vec2 pixel{0.0f};
  float turns = 0.0f;
  /// The button's name, the key's name or the picture's file.
  std::string text;
  KeyAction key = KeyAction::PlayOrStop;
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
