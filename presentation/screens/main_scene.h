#pragma once
// The main scene: every screen of the game composed from content by one registered builder,
// so the scene can be loaded again from scratch at any time (`ReloadGame`). The builder makes
// the level screen's world (the road catalogue, track builder, framing camera and scan effect
// with its sound, the program runner, the run tracker, the run camera, the vehicle template and
// selection) and the screens over it, then starts it: the track builder restores the last
// selected road and builds it for display behind the main menu, which is the first screen of
// every start. The persistent scene keeps only the music player's slot; the preference store
// and the sound device belong to the process. Composed headless (no GL context needed), so
// tests drive it through its buttons exactly as a player does.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/content_loader.h"
#include "levels/level_content.h"
#include "platform/widgets/rect_transform.h"
#include "presentation/screens/editor_screen.h"
#include "presentation/screens/ui.h"

namespace voltrix {

class CamFollow;
class CarCode;
class GameTracker;
class LevelSelect;
class SceneCreator;
class SelectVehicle;

namespace screens {

class LevelMenu;
class Screens;

/// The name the main scene is registered under.
inline constexpr const char* kMainScene = "Main";
/// The tag of the music player's object, which survives reloads.
inline constexpr const char* kMusicTag = "Music";

/// The parts of the loaded main scene that the window and tests reach into. Good until the
/// main scene is loaded again: take it afresh (`FindGameScreen`) after a reload.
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
  Screens* screens = nullptr;
};

/// What the application gives the main scene.
struct MainSceneOptions {
  /// Asked when the player quits from the main menu.
  std::function<void()> quit;
};

/// Registers the main scene's builder under `kMainScene`, composing from its own copy of
/// `content`. Load it with `SceneManager::LoadMain(kMainScene)`.
/// With `editor`, the scene opens the road editor on that road instead of the main menu.
void RegisterMainScene(const GameContent& content, MainSceneOptions options = {},
                       std::optional<EditorStart> editor = std::nullopt);

/// Loads the main scene again from scratch at the end of this frame: every screen and component
/// starts again; the music player's slot survives.
void ReloadGame();

/// The parts of the loaded main scene; all null when none is loaded.
GameScreen FindGameScreen();

/// The vehicle a new player starts with: the stored "SelectedVehicle" when it names one, else
/// the vehicle the first road's reference solution drives.
int StartingVehicle(const GameContent& content);
/// The vehicle the first road's reference solution drives (the first of the vehicle screen's order).
int NewPlayerVehicle(const GameContent& content);

}  // namespace screens
}  // namespace voltrix
