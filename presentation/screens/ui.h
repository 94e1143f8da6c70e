#pragma once
// The interface's look and the maker of its elements, shared by every screen: the palette, and
// panels, boxes, labels, symbols, buttons, glows, pulses and slides made the same way
// everywhere. Every element's pivot is its lower-left corner, so a local position is the
// offset of that corner from the parent's.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/game_object.h"

namespace voltrix {

class Button;
class MenuSlide;
class PulseUI;
class Text;
class Transform;
class UiImage;

namespace screens {

/// Reference size of the interface, canvas units: the canvas keeps it along the window's
/// shorter side and grows along the longer one, and the panels hold to their sides and corners.
inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

// The palette of the interface.
inline constexpr glm::vec4 kPanel{0.07f, 0.09f, 0.13f, 0.86f};
inline constexpr glm::vec4 kPanelLight{0.16f, 0.19f, 0.26f, 0.95f};
inline constexpr glm::vec4 kButton{0.22f, 0.26f, 0.35f, 1.0f};
inline constexpr glm::vec4 kWhite{0.95f, 0.96f, 0.98f, 1.0f};
inline constexpr glm::vec4 kMuted{0.65f, 0.7f, 0.78f, 1.0f};
inline constexpr glm::vec4 kAccent{0.35f, 0.85f, 1.0f, 1.0f};
inline constexpr glm::vec4 kGo{0.2f, 0.72f, 0.36f, 1.0f};
inline constexpr glm::vec4 kStop{0.85f, 0.25f, 0.22f, 1.0f};
inline constexpr glm::vec4 kGold{1.0f, 0.82f, 0.22f, 1.0f};
inline constexpr glm::vec4 kInk{0.1f, 0.1f, 0.1f, 1.0f};
// Goal lines and award icons not yet earned (an earned line is white, an earned icon gold).
inline constexpr glm::vec4 kNoAwardText{0.55f, 0.58f, 0.64f, 1.0f};
inline constexpr glm::vec4 kNoAward{0.24f, 0.26f, 0.32f, 0.9f};
inline constexpr glm::vec4 kGlow{1.0f, 0.9f, 0.55f, 1.0f};
// Panels slide in and out over this long (seconds of game time).
inline constexpr float kSlideTime = 0.3f;
// Volumes of the menus' sounds.
inline constexpr float kMenuSoundVolume = 0.8f;

class Ui {
 public:
  GameObject* Panel(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size);
  GameObject* Box(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size, glm::vec4 colour,
                  float rounding = 6.0f);
  Text* Label(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size, const std::string& text,
              int fontSize = 16, glm::vec4 colour = kWhite, glm::vec2 align = {0.0f, 0.5f});
  UiImage* Symbol(const std::string& name, Transform* parent, glm::vec2 at, float size, const std::string& sprite,
                  glm::vec4 colour = kWhite);
  /// A button with its caption centred on it; the caption moves a little while it is held.
  Button* Action(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
                 const std::string& caption, glm::vec4 colour = kButton, int fontSize = 16);
  /// A soft glow centred on `centre`, hidden until a pulse shows it; it grows about its middle.
  UiImage* Glow(const std::string& name, Transform* parent, glm::vec2 centre, float size);
  /// A pulse of `glow` carried by `owner` (which stays shown).
  PulseUI* Pulse(GameObject& owner, UiImage* glow, float time, float scale);
  MenuSlide* Slide(GameObject& panel, glm::vec3 amount, bool startOpen);
};

/// One goal of a road: its award icon and its line, the line beside the icon.
void GoalRow(Ui& ui, Transform* parent, const std::string& name, glm::vec2 at, float width, int fontSize,
             Handle<UiImage>& icon, Handle<Text>& line);

/// The object exists and is shown itself (its parents aside).
bool Shown(const Handle<GameObject>& object);



}  // namespace screens
}  // namespace voltrix
