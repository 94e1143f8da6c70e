#include "online/opponent_scene.h"

#include "effects/scan_effect.h"
#include "effects/set_all_materials.h"
#include "levels/level_content.h"
#include "levels/part_components.h"
#include "levels/track_builder.h"
#include "mechanics/multiplayer_road_helper.h"
#include "online/multi_car_code.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"

namespace voltrix {

namespace {

// The opponent's gold (their plate on the versus screen is gold too) at a see-through alpha: it
// reads as "not your car" against every body colour the player can pick.
constexpr glm::vec4 kGhostTint{1.0f, 0.78f, 0.25f, 0.45f};
constexpr glm::vec4 kGhostPartsTint{1.0f, 0.78f, 0.25f, 0.3f};
// Seen through scenery the ghost keeps its gold: in the player's own silhouette colour a hidden
// ghost would pass for the player's car.
constexpr glm::vec4 kGhostSilhouetteTint{1.0f, 0.78f, 0.25f, 0.4f};

MaterialPtr Translucent(const char* name, glm::vec4 tint) {
  MaterialPtr m = Material::Create("transparent", tint);
  m->name = name;
  m->renderQueue = RenderQueue::Transparent;
  // A faint glow of its own keeps the ghost visible in the shade.
  m->SetColor("_EmissionColor", glm::vec4(0.3f, 0.22f, 0.06f, 1.0f));
  m->SetEmission(true);
  return m;
}

}  // namespace

MultiCarCode* OpponentSide::Replay() const { return replay.Get(); }

MaterialPtr GhostMaterial() { return Translucent("OpponentGhost", kGhostTint); }
MaterialPtr GhostPartsMaterial() { return Translucent("OpponentGhostParts", kGhostPartsTint); }
MaterialPtr GhostSilhouetteMaterial() {
  MaterialPtr m = Material::Create("silhouette", kGhostSilhouetteTint);
  m->name = "OpponentGhostSilhouette";
  return m;
}

OpponentSide ComposeOpponentSide(const GameContent& content, Scene& scene) {
  OpponentSide side;
  LevelScreen level = ComposeLevelScreen(content);
  GameObject* templateCar = BuildVehicleTemplate(content.vehicles);
  DecorateCarTemplate(*templateCar, {&content, &level});
  GameObject* car = Instantiate(*templateCar, templateCar->transform().Position(), templateCar->transform().Rotation(),
                                nullptr);
  car->SetActive(false);
  GameObject* runnerObject = GameObject::Create("MultiCarCode");
  MultiCarCode* replay = runnerObject->AddComponent<MultiCarCode>();
  replay->trackBuilder = level.builder;
  replay->vehicle = car;
  replay->controller = car->GetComponent<VehicleController2>();
  replay->thisScene = PhysicsWorldRef(&scene);
  LinkPartsToRunner(level, *runnerObject);
  side.replay = replay;
  side.builder = level.builder;
  side.car = car;
  // The road is built at once when asked, with no labels, reveal or framing of its own.
  level.builder->simpleLoad = true;
  level.builder->gameObject().SetActive(true);
  return side;
}

void RegisterOpponentScene(std::shared_ptr<const GameContent> content) {
  SceneManager::Register(kOpponentScene, [content](Scene& scene) {
    const OpponentSide side = ComposeOpponentSide(*content, scene);
    // One camera, one sun and one floor are drawn: the player's. The opponent's floor keeps its
    // collider, so the car lands where the player's would.
    for (GameObject* root : scene.RootObjects()) {
      for (Camera* camera : root->GetComponentsInChildren<Camera>(true)) camera->SetEnabled(false);
      for (Light* light : root->GetComponentsInChildren<Light>(true)) light->SetEnabled(false);
    }
    TrackBuilder& builder = *side.builder;
    if (GameObject* floor = builder.floor.Get())
      if (MeshRenderer* drawn = floor->GetComponent<MeshRenderer>()) drawn->SetEnabled(false);
    if (ScanEffect* scanner = builder.scanner.Get())
      if (GameObject* grid = scanner->buildGrid.Get()) grid->SetActive(false);
    builder.scanner = nullptr;
    builder.camView = nullptr;
    MultiCarCode* replay = side.Replay();
    GameObject& runner = replay->gameObject();
    replay->matChanger = runner.AddComponent<SetAllMaterials>();
    replay->mpMat = GhostMaterial();
    // The car paints its own silhouette when it spawns.
    if (VehicleController2* car = replay->controller.Get()) car->silhouetteMat = GhostSilhouetteMaterial();
    MultiplayerRoadHelper* helper = runner.AddComponent<MultiplayerRoadHelper>();
    helper->rigidMat = GhostPartsMaterial();
  });
}

void HideOpponentRoad(TrackBuilder& builder) {
  GameObject* road = builder.trackParent.Get();
  const MultiCarCode* replay = nullptr;
  for (GameObject* each : FindGameObjectsWithTag(MultiCarCode::kTag))
    if (each->GetScene() == builder.gameObject().GetScene()) replay = each->GetComponent<MultiCarCode>();
  MultiplayerRoadHelper* helper = replay ? replay->gameObject().GetComponent<MultiplayerRoadHelper>() : nullptr;
  if (!road || !helper) return;
  helper->parent = road;
  helper->update = true;
}

}  // namespace voltrix
