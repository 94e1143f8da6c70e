#include "presentation/screens/main_scene.h"

#include <map>
#include <memory>

#include "levels/progress_keys.h"
#include "levels/track_builder.h"
#include "mechanics/mechanism_parts.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/widgets/text.h"
#include "platform/prefs/prefs.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "runs/level_select.h"
#include "effects/scan_effect.h"
#include "presentation/screens/advert_screen.h"
#include "presentation/screens/daily_screen.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/level_screen.h"
#include "presentation/screens/main_menu_screen.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/message_screen.h"
#include "presentation/screens/options_screen.h"
#include "presentation/screens/packs_screen.h"
#include "presentation/screens/result_screen.h"
#include "presentation/screens/roads_screen.h"
#include "presentation/screens/run_screen.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/vehicles_screen.h"
#include "presentation/screens/versus_screen.h"
#include "presentation/screens/widgets.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "simulation/scene_creator.h"

namespace voltrix::screens {

namespace {

// The parts the window and tests reach, by handle, on the canvas.
class MainSceneParts final : public Component {
 public:
  VOLTRIX_COMPONENT(MainSceneParts)
  Handle<TrackBuilder> builder;
  Handle<CamMoveToFit> camera;
  Handle<ScanEffect> scanner;
  std::map<std::string, MaterialPtr> materials;
  Handle<CarCode> runner;
  Handle<GameTracker> tracker;
  Handle<SceneCreator> creator;
  Handle<CamFollow> runCamera;
  Handle<SelectVehicle> selector;
  Handle<GameObject> templateCar;
  Handle<LevelSelect> select;
  Handle<LevelMenu> menu;
  Handle<RectTransform> canvas;
  Handle<Screens> screens;
};

void Canvas(MainSceneBuild& b) {
  GameObject* canvasObject = b.ui.Panel("Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
  canvasObject->tag = Screens::kTag;
  b.screen.canvas = canvasObject->GetComponent<RectTransform>();
  b.screens = canvasObject->AddComponent<Screens>();
  b.screen.screens = b.screens;
  // Everything shown stays inside the safe area: the whole canvas, but for an ultra-wide
  // window's margins.
  GameObject* safe = b.ui.Panel("SafeArea", &canvasObject->transform(), {0, 0}, {kCanvasWidth, kCanvasHeight});
  safe->AddComponent<SafeAreaMargins>();
  // Inside it, the player's own side margin (the options' margin choice moves its edges).
  GameObject* margins = b.ui.Panel("MarginZone", &safe->transform(), {0, 0}, {0, 0});
  RectTransform* zone = margins->GetComponent<RectTransform>();
  zone->anchorMin = {0.0f, 0.0f};
  zone->anchorMax = {1.0f, 1.0f};
  b.root = &margins->transform();
  GameObject* editing = b.ui.Panel("LevelScreen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  editing->AddComponent<CanvasHolder>()->fill = true;
  b.editorRoot = &editing->transform();
}

// Starts the world: the track builder restores the last selected road and builds it for
// display, the runner sets itself up for editing, the level selection fills itself for that
// road (and puts in its forced vehicle).
void Open(GameScreen& screen) {
  // The runner's set-up loads the selected road's solutions and asks for a rebuild before the
  // builder's own start has restored the selection, so the selection is restored first, by
  // the builder's rule (its start then finds the same road).
  screen.level.builder->RestoreSelection();
  // The runner's set-up asks the builder for a rebuild first; the builder's own start then
  // builds the restored selection as a newly shown road, revealed and framed, last.
  screen.level.builder->gameObject().SetActive(true);
  screen.runner->gameObject().SetActive(true);
  // The level selection starts hidden; the result screen copies its lines from the first run on,
  // and a road's forced vehicle is the one that runs.
  screen.select->SetInfo();
  screen.menu->HideDisplayModel();
}

void BuildMainScene(const GameContent& content, const MainSceneOptions& options,
                    const std::optional<EditorStart>& editor) {
  MainSceneBuild b(content);
  ComposeRun(b);
  Canvas(b);
  ComposeDeviceParts(b);
  Screens& screens = *b.screens;
  screens.onQuit = options.quit;
  // Drawn in this order: the level's controls, the run's, the result over them, the menus between
  // roads, the main menu, its hosts and, over everything, a question.
  screens.Add(std::make_unique<LevelEditScreen>());
  screens.Add(std::make_unique<RunScreen>());
  screens.Add(std::make_unique<ResultScreen>());
  screens.Add(std::make_unique<RoadsScreen>());
  screens.Add(std::make_unique<PacksScreen>());
  screens.Add(std::make_unique<MainMenuScreen>());
  screens.Add(std::make_unique<VehiclesScreen>());
  screens.Add(std::make_unique<OptionsScreen>());
  screens.Add(std::make_unique<DailyScreen>());
  screens.Add(std::make_unique<VersusScreen>());
  if (editor) screens.Add(std::make_unique<EditorScreen>(*editor));
  screens.Add(std::make_unique<MessageScreen>());
  screens.Add(std::make_unique<AdvertScreen>());
  for (const auto& each : screens.All()) each->Build(b);
  for (const auto& each : screens.All()) each->Connect(b);
  AddLevelLabels(b);

  MainSceneParts* parts = b.screen.canvas->gameObject().AddComponent<MainSceneParts>();
  const GameScreen& s = b.screen;
  parts->builder = s.level.builder;
  parts->camera = s.level.camera;
  parts->scanner = s.level.scanner;
  parts->materials = s.level.materials;
  parts->runner = s.runner;
  parts->tracker = s.tracker;
  parts->creator = s.creator;
  parts->runCamera = s.runCamera;
  parts->selector = s.selector;
  parts->templateCar = s.templateCar;
  parts->select = s.select;
  parts->menu = s.menu;
  parts->canvas = s.canvas;
  parts->screens = s.screens;

  Open(b.screen);
  // Every start shows the main menu over the road last played.
  b.editorRoot->gameObject().SetActive(false);
  if (editor) {
    screens.Open("editor");
  } else if (auto* menu = dynamic_cast<MainMenuScreen*>(screens.Find("main-menu"))) {
    menu->ShowAtStart();
  }
}

}  // namespace

Transform* MainSceneBuild::Pinned(Transform* parent, glm::vec2 anchor) {
  for (const auto& [key, holder] : holders)
    if (key.first == parent && key.second == anchor) return holder;
  GameObject* o = ui.Panel("Pinned", parent, {0, 0}, {kCanvasWidth, kCanvasHeight});
  o->AddComponent<CanvasHolder>()->anchor = anchor;
  holders.push_back({{parent, anchor}, &o->transform()});
  return &o->transform();
}

void RegisterMainScene(const GameContent& content, MainSceneOptions options, std::optional<EditorStart> editor) {
  auto kept = std::make_shared<const GameContent>(content);
  SceneManager::Register(kMainScene, [kept, options = std::move(options), editor = std::move(editor)](Scene&) {
    BuildMainScene(*kept, options, editor);
  });
}

void ReloadGame() { SceneManager::ReloadMain(); }

GameScreen FindGameScreen() {
  GameScreen found;
  const Screens* screens = Screens::InMainScene();
  const MainSceneParts* parts = screens ? screens->gameObject().GetComponent<MainSceneParts>() : nullptr;
  if (!parts) return found;
  found.level.builder = parts->builder.Get();
  found.level.camera = parts->camera.Get();
  found.level.scanner = parts->scanner.Get();
  found.level.materials = parts->materials;
  found.runner = parts->runner.Get();
  found.tracker = parts->tracker.Get();
  found.creator = parts->creator.Get();
  found.runCamera = parts->runCamera.Get();
  found.selector = parts->selector.Get();
  found.templateCar = parts->templateCar.Get();
  found.select = parts->select.Get();
  found.menu = parts->menu.Get();
  found.canvas = parts->canvas.Get();
  found.screens = parts->screens.Get();
  return found;
}

int StartingVehicle(const GameContent& content) {
  const int count = static_cast<int>(content.vehicles.vehicles.size());
  if (Prefs().HasKey(StoreKey::SelectedVehicle)) {
    const int stored = Prefs().GetInt(StoreKey::SelectedVehicle);
    if (stored >= 0 && stored < count) return stored;
  }
  return NewPlayerVehicle(content);
}

int NewPlayerVehicle(const GameContent& content) {
  const int count = static_cast<int>(content.vehicles.vehicles.size());
  for (const PackContent& pack : content.packs)
    for (const RoadContent& road : pack.roads)
      if (road.reference.vehicleIndex >= 0 && road.reference.vehicleIndex < count) return road.reference.vehicleIndex;
  return 0;
}

}  // namespace voltrix::screens
