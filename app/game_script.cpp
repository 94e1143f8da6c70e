/*
 * Turns a script's text into events sorted by frame, and carries out the level screen's key
 * actions. ParseScript strips comments, splits each line into words and lets ParseLine fill one
 * ScriptEvent; the first bad line empties the result and leaves only an error. A key word is first
 * looked up as an action name, then as an SDL key. ApplyKeyAction works apart from the parser: it
 * chooses by the shown screen's name and, for Space, by the menu's and the runner's state.
 */
#include "app/game_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <SDL.h>

#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/run_controls.h"

namespace voltrix::app {

// The match is exact, case included: "n", "Return" and "." give none here, so ParseLine goes on to
// look them up as SDL keys.
std::optional<KeyAction> KeyActionNamed(const std::string& name) {
  if (name == "N") return KeyAction::NextRoad;
  if (name == "P") return KeyAction::PreviousRoad;
  if (name == "Shift+N") return KeyAction::NextPack;
  if (name == "Shift+P") return KeyAction::PreviousPack;
  if (name == "Space") return KeyAction::PlayOrStop;
  return std::nullopt;
}

std::optional<KeyAction> RunKeyAction(int sdlKey) {
  if (sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER) return KeyAction::PauseOrResume;
  if (sdlKey == SDLK_PERIOD) return KeyAction::StepOnce;
  return std::nullopt;
}

void ApplyKeyAction(GameScreen& screen, KeyAction action) {
  if (!screen.menu || !screen.runner || !screen.screens) return;
  const screens::Screen* shown = screen.screens->Current();
  const std::string on = shown ? shown->Name() : std::string();
  if (action == KeyAction::PauseOrResume || action == KeyAction::StepOnce) {
    // A run's keys: the controls themselves ignore them unless a run plays.
    RunControls* controls = screen.tracker ? screen.tracker->runControls.Get() : nullptr;
    if (!controls || (on != "run" && on != "level")) return;
    if (action == KeyAction::PauseOrResume) controls->TogglePause();
    if (action == KeyAction::StepOnce) controls->StepOnce();
    return;
  }
  if (on != "roads" && on != "packs" && on != "level" && on != "run") return;
  switch (action) {
    case KeyAction::NextRoad: screen.menu->StepRoad(1); break;
    case KeyAction::PreviousRoad: screen.menu->StepRoad(-1); break;
    case KeyAction::NextPack: screen.menu->StepPack(1); break;
    case KeyAction::PreviousPack: screen.menu->StepPack(-1); break;
    case KeyAction::PlayOrStop: {
      // In the menus the key plays the road shown.
      if (screen.menu->InMenus()) {
        screen.menu->PlayRoad();
        break;
      }
      CarCode& code = *screen.runner;
      // A finished run waits on its result screen, whose own controls decide what comes next.
      if (!code.Enabled()) break;
      // startingGame counts as running too, so a second Space during the start stops the program
      // instead of starting it twice.
      if (code.playProgram || code.startingGame) {
        code.StopProgram();
      } else {
        code.StartProgram();
      }
      break;
    }
    case KeyAction::PauseOrResume:
    case KeyAction::StepOnce: break;
  }
}

namespace {

// Any whitespace parts the words, so the carriage return of a Windows line ending, which the
// binary read keeps, vanishes here.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool Number(const std::string& text, float& out) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must fill the whole word, so "12px" fails, and isfinite turns away "inf" and "nan",
  // which from_chars accepts.
  return problem == std::errc{} && end == text.data() + text.size() && std::isfinite(out);
}

// One line's event, or the reason it is not one.
std::string ParseLine(const std::vector<std::string>& w, ScriptEvent& event) {
  // Needs at least one word, which ParseScript ensures by skipping empty lines. An empty return
  // means success; otherwise event may be half filled and must be dropped.
  long frame = 0;
  const auto [end, problem] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), frame);
  // "12x" stops short of the word's end and a number too large for long sets problem, so both are
  // turned away along with 0 and negatives.
  if (problem != std::errc{} || end != w[0].data() + w[0].size() || frame < 1)
    return "\"" + w[0] + "\" is not a frame number (1 or more)";
  event.frame = frame;
  if (w.size() < 2) return "the event is missing after the frame number";
  const std::string& kind = w[1];
  const auto count = [&](std::size_t wanted) {
    // The 2 added are the frame and the event's kind: "10 wheel 5 6 1" has five words, which is 3
    // wanted plus 2.
    return w.size() == wanted + 2 ? std::string()
                                  : kind + " takes " + std::to_string(wanted) + (wanted == 1 ? " value" : " values");
  };
  if (kind == "click" || kind == "wheel") {
    const bool wheel = kind == "wheel";
    if (std::string wrong = count(wheel ? 3 : 2); !wrong.empty()) return wrong;
    if (!Number(w[2], event.pixel.x) || !Number(w[3], event.pixel.y)) return kind + " needs pixel numbers";
    if (wheel && !Number(w[4], event.turns)) return "wheel needs a number of turns";
    event.kind = wheel ? ScriptEvent::Kind::Wheel : ScriptEvent::Kind::Click;
    return {};
  }
  if (kind == "press") {
    if (w.size() < 3) return "press takes a button's name or caption";
    // A caption may have spaces: the rest of the line, one space between words.
    event.text = w[2];
    for (std::size_t i = 3; i < w.size(); ++i) event.text += " " + w[i];
    event.kind = ScriptEvent::Kind::Press;
    return {};
  }
  if (kind == "type") {
    if (w.size() < 4) return "type takes a text field's name and the text";
    event.field = w[2];
    event.text = w[3];
    for (std::size_t i = 4; i < w.size(); ++i) event.text += " " + w[i];
    event.kind = ScriptEvent::Kind::Type;
    return {};
  }
  if (kind == "shot" || kind == "key" || kind == "dump") {
    if (std::string wrong = count(1); !wrong.empty()) return wrong;
    event.text = w[2];
    if (kind == "shot") event.kind = ScriptEvent::Kind::Shot;
    if (kind == "dump") event.kind = ScriptEvent::Kind::Dump;
    if (kind == "key") {
      event.kind = ScriptEvent::Kind::Key;
      // The action name wins; keyCode is filled only when there is none, so exactly one of the two
      // says what to press.
      event.key = KeyActionNamed(w[2]);
      if (!event.key) {
        // SDL knows its keys by name without a display.
        event.keyCode = static_cast<int>(SDL_GetKeyFromName(w[2].c_str()));
        if (event.keyCode == SDLK_UNKNOWN)
          return "unknown key \"" + w[2] + "\" (N, P, Shift+N, Shift+P, Space, or an SDL key name)";
      }
    }
    return {};
  }
  return "unknown event \"" + kind + "\" (click, press, wheel, key, type, shot, dump)";
}

}  // namespace

ScriptRead ParseScript(const std::string& text) {
  ScriptRead read;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before empty lines are skipped, so errors name the line as a text editor numbers it.
    ++number;
    // The cut falls at the first "#" wherever it stands, also inside a caption or typed text: "5
    // press Road #2" is read as "5 press Road".
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    ScriptEvent event;
    event.line = number;
    if (std::string wrong = ParseLine(words, event); !wrong.empty()) {
      read.events.clear();
      read.error = "script line " + std::to_string(number) + ": " + wrong;
      return read;
    }
    read.events.push_back(std::move(event));
  }
  // Lines may come in any order; the stable sort keeps those of one frame as written, so "5 type
  // ..." ahead of "5 key Return" stays ahead.
  std::stable_sort(read.events.begin(), read.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return read;
}

ScriptRead ReadScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, "cannot read the script " + path};
  std::stringstream text;
  text << in.rdbuf();
  return ParseScript(text.str());
}

long LastScriptFrame(const std::vector<ScriptEvent>& events) {
  long last = 0;
  // Looks at every event, so the list need not be sorted.
  for (const ScriptEvent& e : events) last = std::max(last, e.frame);
  return last;
}

}  // namespace voltrix::app
