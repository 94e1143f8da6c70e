// The program runner of CarCode: the start-up of a run, the per-step command schedule and
// physics step, and the return to editing.
#include "platform/core/live.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/util/log.h"
#include "platform/util/rounding.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/vertical_layout.h"
#include "levels/track_builder.h"
#include "effects/cam_follow.h"
#include "effects/menu_slide.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "programs/drive_command.h"
#include "runs/game_tracker.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}

void SetEmission(const MaterialPtr& lamp, bool on) {
  if (lamp) lamp->SetEmission(on);
}

}  // namespace

void CarCode::StartProgram() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(StartUp());
}

Routine CarCode::StartUp() {
  if (startingGame || playProgram) co_return;
  if (carCode.empty() && !challengeMode) {
    SetShown(warningMessage, true);
    co_return;
  }
  startingGame = true;
  CancelInvoke("CanScroll");
  SaveProgram();
  if (CamFollow* cam = camFollow.Get()) {
    cam->canScroll = false;
    cam->scrolling = false;
    cam->MoveToStart();
  }
  currentCommand = 0;
  currentStepTime = 0.0f;
  lastStepTime = 0.0f;
  currentStepCount = 0;
  spawned = false;
  timer = 0.0f;
  ClearPhysics();
  if (MenuSlide* editing = menuSlide.Get()) editing->SlideMenuActive(false);
  SetShown(runningButtons, true);
  if (MenuSlide* goals = goalSlide.Get()) goals->SlideMenu(false);
  SetShown(editProgram, false);
  SetShown(addProgram, false);
  SetShown(targetArrow, false);

  if (SceneCreator* creator = sceneCreator.Get()) {
    creator->RemoveOldScene();
    creator->CreatePhysicsScene();
    simScene = creator->scene;
    physicsScene = creator->physicsScene;
  }
  if (GameTracker* tracker = gameTracker.Get()) tracker->simScene = simScene;

  if (TrackBuilder* builder = trackBuilder.Get(); builder && builder->gameObject().ActiveInHierarchy()) {
    builder->StartRoutine(builder->BuildTheRoad(simScene, true));
    while (trackBuilder && trackBuilder->building) co_await EndOfFrame();
  }
  co_await WaitSeconds(0.5f);
  co_await NextFixedStep();

  SpawnVehicle();
  if (SelectVehicle* selector = vehicleSelector.Get()) selector->DestroyPlaceHolder();
  if (GameTracker* tracker = gameTracker.Get()) Time::SetTimeScale(tracker->lastSetTime);
  lastStepTime = Time::GameTime();
  wantedSteps = 0;
  co_await NextFixedStep();

  if (VehicleController2* car = controller.Get(); car && car->spawned) car->WheelColliders();
  playProgram = true;
  if (GameTracker* tracker = gameTracker.Get()) tracker->StartGame();
  startingGame = false;
}

void CarCode::LampsOff() {
  SetEmission(brakeLights, false);
  SetEmission(rTurnSignal, false);
  SetEmission(lTurnSignal, false);
}

void CarCode::FixedUpdate() {
  if (!playProgram) return;
  currentStepCount += 1;
  VehicleController2* car = Live(controller);
  if (currentCommand < static_cast<int>(carCode.size()) && car) {
    if (currentStepCount >= wantedSteps) MakeCommandCurrent();
  } else if (currentStepCount >= wantedSteps && car) {
    car->throttle = 0.0f;
    car->steering = 0.0f;
    car->brake = 0.0f;
    ShowNoCommand();
    LampsOff();
  }
  if (!spawned) return;
  timer += fixedTimestep;
  if (PhysicsWorld* world = physicsScene.Get()) Physics::Simulate(*world, fixedTimestep);
  if (VehicleController2* stepped = Live(controller)) stepped->ControlUpdate();
  // The scripts run after this step's routine has returned, before the next step, in order.
  for (const std::vector<Handle<Component>>* list : {&extraVehicleScripts, &physicsScripts}) {
    for (const Handle<Component>& script : *list) {
      Component* c = Live(script);
      if (c && c->HasOperation("PhysicsUpdate")) c->Invoke("PhysicsUpdate", 0.0f);
    }
  }
}

void CarCode::MakeCommandCurrent() {
  const CarProgram command = carCode[static_cast<std::size_t>(currentCommand)];
  DriveCommand(*controller, command);
  LampsOff();
  if (command.type == kSteering)
    StartRoutine(SignalBlink(command.amount > 0.0f ? rTurnSignal : lTurnSignal, command.time));
  else if (command.type == kBrake)
    SetEmission(brakeLights, true);
  StartRoutine(CommandDisplay(currentCommand));
  lastStepTime = Time::GameTime();
  currentStepCount = 0;
  currentStepTime = command.time;
  wantedSteps = RoundToInt(command.time / fixedTimestep);
  currentCommand += 1;
}

void CarCode::ShowNoCommand() {
  if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(1.0f);
  if (Text* title = currentCommandTitle.Get()) title->text = "No Command";
  if (UiImage* colour = currentCommandColor.Get()) colour->color = noCommandColor;
  if (UiImage* symbol = currentCommandSymbol.Get()) symbol->sprite = noCommandIcon;
  if (Text* number = currentCommandNumber.Get()) number->text = "X";
}

Routine CarCode::SignalBlink(MaterialPtr lamp, float length) {
  bool lit = false;
  float elapsed = 0.0f;
  for (;;) {
    if (!(elapsed < length)) {
      SetEmission(lamp, false);
      co_return;
    }
    SetEmission(lamp, !lit);
    lit = !lit;
    co_await WaitSeconds(turnFlashSpeed);
    elapsed += turnFlashSpeed;
  }
}

Routine CarCode::CommandDisplay(int index) {
  const CarProgram command = carCode[static_cast<std::size_t>(index)];
  const ProgramTypes entry = TypeEntry(command.programType);
  if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(1.0f);
  if (Text* title = currentCommandTitle.Get()) title->text = entry.name;
  if (UiImage* colour = currentCommandColor.Get()) colour->color = entry.displayColor;
  if (UiImage* symbol = currentCommandSymbol.Get()) symbol->sprite = entry.symbol;
  if (Text* number = currentCommandNumber.Get()) number->text = std::to_string(index + 1) + ".";
  float remaining = command.time;
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(remaining / command.time);
    co_await EndOfFrame();
  }
  if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(0.0f);
}

void CarCode::SpawnVehicle() {
  if (GameObject* old = currentVehicle.Get()) {
    Destroy(old);
    Log::Info("Destroying current vehicle");
  }
  GameObject* templateCar = vehicle.Get();
  if (!templateCar) return;
  GameObject* car = Instantiate(*templateCar, templateCar->transform().Position(),
                                templateCar->transform().Rotation(),
                                templateCar->transform().Parent());
  currentVehicle = car;
  controller = car->GetComponent<VehicleController2>();
  if (CamFollow* cam = camFollow.Get()) cam->target = car;
  if (VehicleController2* c = controller.Get()) c->SpawnVehicle();
  // Only a root hierarchy changes scenes; the world pose stays.
  if (car->transform().Parent()) car->transform().SetParent(nullptr, true);
  if (Scene* scene = simScene.Get()) SceneManager::MoveToScene(*car, *scene);
  if (VehicleController2* c = controller.Get()) c->ChangePhysicsScene(physicsScene);
  spawned = true;
}

void CarCode::StopProgram() {
  Time::SetTimeScale(1.0f);
  ClearPhysics();
  for (GameObject* debris : FindGameObjectsWithTag("Remains")) Destroy(debris);
  if (GameObject* car = currentVehicle.Get()) Destroy(car);
  if (SceneCreator* creator = sceneCreator.Get()) creator->RemoveOldScene();
  if (TrackBuilder* builder = trackBuilder.Get()) builder->BuildRoad(gameObject().GetScene(), true);
  timer = 0.0f;
  newestEdit = -1;
  playProgram = false;
  spawned = false;
  startingGame = false;
  currentCommand = 0;
  currentStepTime = 0.0f;
  lastStepTime = 0.0f;
  currentStepCount = 0;
  const bool swapping = swapRoutine.Running();
  StopAllRoutines();
  if (swapping) {
    if (VerticalLayoutGroup* layout = programListGroup.Get()) layout->SetEnabled(true);
    cantSwap = false;
  }
  if (MenuSlide* editing = menuSlide.Get()) editing->SlideMenuActive(true);
  SetShown(runningButtons, false);
  if (MenuSlide* goals = goalSlide.Get()) goals->SlideMenu(true);
  if (SelectVehicle* selector = vehicleSelector.Get()) selector->SpawnPlaceHolder();
  if (CamFollow* cam = camFollow.Get()) {
    if (cam->gameObject().ActiveInHierarchy()) cam->StartRoutine(cam->MoveToCam(levelCam));
    cam->wantedPos = cam->offset;
  }
  Invoke("CanScroll", 1.0f);
  if (GameTracker* tracker = gameTracker.Get()) tracker->CancelFail();
  Invoke("SetArrow", 0.5f);
}

void CarCode::CanScroll() {
  if (playProgram) return;
  if (CamFollow* cam = camFollow.Get()) cam->canScroll = true;
}

void CarCode::SetArrow() {
  if (!gameObject().ActiveInHierarchy()) return;
  glm::vec3 position(0.0f);
  if (const TrackBuilder* builder = trackBuilder.Get()) {
    if (const LevelGoal* goal = builder->SelectedGoal()) {
      for (GameObject* target : FindGameObjectsWithTag(goal->targetTag)) {
        if (target->GetScene() == gameObject().GetScene()) {
          position = target->transform().Position();
          break;
        }
      }
    }
  }
  if (GameObject* arrow = targetArrow.Get()) {
    arrow->transform().SetPosition(position + 4.0f * glm::vec3(0, 1, 0));
    arrow->SetActive(true);
  }
}

}  // namespace voltrix
