#pragma once
// What the screens share while the main scene is being built: the content, the world's parts
// made so far and the interface roots. It lives only as long as the builder runs, so its plain
// pointers never outlive the scene they point into.
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/content_loader.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/ui.h"

namespace voltrix {

class Ads;
class AudioSource;
class RunControls;
class Button;
class HouseAdverts;
class SharingSystem;
class Camera;
class Text;
class Transform;
class VehicleController2;

namespace screens {

class EditorPanels;
class LevelMenu;
class Screens;

struct MainSceneBuild {
  explicit MainSceneBuild(const GameContent& content) : content(content) {}

  /// A holder of the reference size at one corner, side or the middle of `parent`; one per
  /// parent and anchor, in the order first asked for.
  Transform* Pinned(Transform* parent, glm::vec2 anchor);

  const GameContent& content;
  GameScreen screen;
  Ui ui;
  Screens* screens = nullptr;
  /// Everything of the interface hangs under `root`: the canvas kept clear of the margins.
  Transform* root = nullptr;
  /// The level screen's editing controls, which make way for the menus.
  Transform* editorRoot = nullptr;
  /// The menus between roads (level selection, pack choice, award total) hang under it.
  Transform* menusRoot = nullptr;
  Button* roadsButton = nullptr;
  LevelMenu* menu = nullptr;
  GameObject* runnerObject = nullptr;
  CarCode* code = nullptr;
  VehicleController2* catalogue = nullptr;
  Camera* levelCam = nullptr;
  RunControls* controls = nullptr;
  /// The device services' parts: adverts (the game's own), the clock's beeper, sharing.
  Ads* ads = nullptr;
  HouseAdverts* houseAdverts = nullptr;
  AudioSource* beeper = nullptr;
  SharingSystem* sharing = nullptr;
  EditorPanels* panels = nullptr;
  Text* roadTitle = nullptr;
  Text* bestLine = nullptr;
  Text* commandCount = nullptr;
  Text* emptyHint = nullptr;
  Text* unlockText = nullptr;

 private:
  std::vector<std::pair<std::pair<Transform*, glm::vec2>, Transform*>> holders;
};

}  // namespace screens
}  // namespace voltrix
