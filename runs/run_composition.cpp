#include "runs/run_composition.h"

#include "levels/level_catalogue.h"
#include "levels/part_components.h"
#include "levels/track_builder.h"
#include "mechanics/mechanism_parts.h"
#include "platform/core/scene.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/program_setup.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix {

ComposedRun ComposeRun(const RunParts& parts, RunViews views) {
  ComposedRun run;
  run.runnerObject = GameObject::Create("CarCode");
  run.runnerObject->tag = "CarCode";
  // Inactive until its references are set: its first enabling runs the set-up, which needs them.
  run.runnerObject->SetActive(false);
  if (views == RunViews::LevelScreen) {
    run.code = run.runnerObject->AddComponent<CarCode>();
    if (parts.programs) ApplyProgramContent(*run.code, *parts.programs);
    run.runner = run.code;
  } else {
    run.runner = run.runnerObject->AddComponent<ProgramRunner>();
  }
  run.creator = GameObject::Create("SceneCreator")->AddComponent<SceneCreator>();
  GameObject* judgeObject = GameObject::Create("GameTracker");
  if (views == RunViews::LevelScreen) {
    run.tracker = judgeObject->AddComponent<GameTracker>();
    run.tracker->carCode = run.code;
    run.tracker->sceneCreator = run.creator;
    if (parts.templateCar) run.tracker->vehicleController = parts.templateCar->GetComponent<VehicleController2>();
    run.judge = run.tracker;
  } else {
    run.judge = judgeObject->AddComponent<RunJudge>();
    run.judge->runner = run.runner;
  }
  run.judge->trackBuilder = parts.builder;
  run.judge->stillFailTime = parts.stillFailTime;
  run.judge->failedMessageTime = parts.failedMessageTime;

  run.runner->sceneCreator = run.creator;
  run.runner->gameTracker = run.judge;
  run.runner->trackBuilder = parts.builder;
  run.runner->vehicle = parts.templateCar;
  return run;
}

ContentRun ComposeContentRun(const GameContent& content, RunViews views, MaterialPtr paint) {
  ContentRun out;
  // Moving and special parts get their behaviours as the road catalogue is composed.
  RegisterMechanismParts();
  out.level = ComposeLevelScreen(content);
  out.run = ComposeRun({out.level.builder, nullptr, &content.programs}, views);
  // The cars' lamps are drawn in the runner's own lamp materials, which it switches.
  const VehicleLamps lamps = out.run.code ? RunnerLamps(*out.run.code) : VehicleLamps{};
  out.templateCar = BuildVehicleTemplate(content.vehicles, nullptr, std::move(paint), lamps);
  out.catalogue = out.templateCar->GetComponent<VehicleController2>();
  out.run.runner->vehicle = out.templateCar;
  if (out.run.tracker) out.run.tracker->vehicleController = out.catalogue;
  // Its engine and tyres fall silent when a run ends and the runner is switched off.
  ListenToRunner(*out.templateCar, *out.run.runner);
  if (GameTracker* tracker = out.run.tracker) {
    tracker->finishZoneColors = FinishZoneColours();
    if (const auto zone = out.level.materials.find("zone"); zone != out.level.materials.end())
      tracker->finishZoneMat = zone->second;
    for (const Handle<LevelPack>& each : out.level.builder->levelPacks)
      if (each && each->vehicleReward != -1) tracker->packUnlocks.push_back(each);
  }
  // The parts that step with the run register with the runner; every car gets what the content
  // gives all cars.
  LinkPartsToRunner(out.level, *out.run.runnerObject);
  DecorateCarTemplate(*out.templateCar, {&content, &out.level});
  return out;
}

namespace {

void LeaveCarUnwatched(VehicleController2& car) {
  car.checkCam = false;
  car.animateModels = false;
}

}  // namespace

void LeaveUnwatched(const ContentRun& run) {
  // Copies of a template take its settings: the player's car and the scripted cars that road
  // pieces and accessories spawn.
  if (run.catalogue) LeaveCarUnwatched(*run.catalogue);
  TrackBuilder* builder = run.level.builder;
  if (!builder) return;
  builder->noRendering = true;
  std::vector<GameObject*> templates;
  for (const Handle<TrackPiece>& piece : builder->trackPieces)
    if (TrackPiece* p = piece.Get()) templates.push_back(&p->gameObject());
  for (const Handle<GameObject>& accessory : builder->accessories)
    if (GameObject* a = accessory.Get()) templates.push_back(a);
  for (GameObject* each : templates)
    for (VehicleController2* car : each->GetComponentsInChildren<VehicleController2>(true)) LeaveCarUnwatched(*car);
}

void ChooseRun(const ContentRun& run, int pack, int road, int vehicle) {
  TrackBuilder* builder = run.level.builder;
  builder->selectedPack = pack;
  builder->selectedRoad = road;
  builder->SaveSelection();
  ChooseVehicle(run.run, *run.catalogue, vehicle);
}

void ChooseVehicle(const ComposedRun& run, VehicleController2& catalogue, int vehicle) {
  catalogue.selectedVehicle = vehicle;
  // The solutions a run earns are filed under the vehicle that drove it.
  if (run.code) run.code->loadedVehicle = vehicle;
}

void LoadEmptyLevelScene() {
  SceneManager::Register("Level", [](Scene&) {});
  SceneManager::LoadMain("Level");
}

std::vector<glm::vec4> FinishZoneColours() {
  return {{0.9f, 0.2f, 0.2f, 0.5f}, {0.9f, 0.5f, 0.2f, 0.5f}, {0.9f, 0.8f, 0.2f, 0.5f},
          {0.6f, 0.9f, 0.2f, 0.5f}, {0.2f, 0.9f, 0.3f, 0.5f}, {0.3f, 0.6f, 0.9f, 0.5f}};
}

}  // namespace voltrix
