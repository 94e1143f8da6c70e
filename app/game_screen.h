#pragma once
// The game's level screen as the window shows it: the road catalogue, track builder, framing
// camera and scan effect (with its sound) composed from content; the menus between roads (pack
// choice behind award locks, level selection, award total); the program runner with its editor panels,
// program list, solution tiles and current-command display; the run tracker with its live
// displays, failure banner and result screen; the run camera, the vehicle selection's display
// model and the template car. Composed headless (no GL context needed), so tests drive it
// through its buttons exactly as a player does.
#include <string>

#include "app/game_controls.h"
#include "content/content_loader.h"
#include "levels/level_content.h"
#include "platform/widgets/rect_transform.h"

namespace voltrix {

class CamFollow;
class CarCode;
class GameTracker;
class LevelSelect;
class SceneCreator;
class SelectVehicle;

namespace app {

/// Reference size of the interface, canvas units: the canvas keeps it along the window's
/// shorter side and grows along the longer one, and the panels hold to their sides and corners.
inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

/// The composed screen, for the window and for tests.
struct GameScreen {
  LevelScreen level;
  CarCode* runner = nullptr;
  GameTracker* tracker = nullptr;
  SceneCreator* creator = nullptr;
  CamFollow* runCamera = nullptr;
  SelectVehicle* selector = nullptr;
  GameObject* templateCar = nullptr;
  /// The level selection, and the menus around it (pack choice, award total).
  LevelSelect* select = nullptr;
  LevelMenu* menu = nullptr;
  RectTransform* canvas = nullptr;
};

/// Composes the level screen in the current main scene, with everything inactive that must
/// see its references set before it starts. `Open` then starts it.
GameScreen ComposeGameScreen(const GameContent& content);

/// Starts the screen: the track builder restores the last selected road and builds it for
/// display, the runner sets itself up for editing, the level selection fills itself for that
/// road (and puts in its forced vehicle).
void OpenGameScreen(GameScreen& screen);

/// The vehicle a new player starts with: the stored "SelectedVehicle" when it names one, else
/// the vehicle the first road's reference solution drives.
int StartingVehicle(const GameContent& content);

}  // namespace app
}  // namespace voltrix
