/*
 * Builds a level screen object by object for tests and hands them pointers to drive it with. The
 * constructor installs physics, loads an empty scene and reads the program content, then Compose
 * wires the objects together while the runner is still inactive. A test calls Open to activate the
 * runner, then Add or the buttons, whose clicks pass through the listeners wired here into the
 * runner. Frames advance only through the driver. The raw pointers own nothing and stay null until
 * Compose has run.
 */
#pragma once
// A level screen as the game composes it, small enough for tests: the runner with its editor
// panels, program list, solution tiles and current-command display; the scene creator, run
// tracker, track builder with one road of one piece over a floor, run camera, vehicle
// selection, and a template car whose body starts kinematic. One fixed step of 0.02 s per frame.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/program_content.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/vertical_layout.h"
#include "effects/cam_follow.h"
#include "effects/menu_slide.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/program_line.h"
#include "runs/program_setup.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "runs/solution_selection.h"
#include "runs/game_tracker.h"
#include "runs/run_composition.h"
#include "runs/tests/test_road.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::test {

/// A preference store in a fresh file of its own, removed afterwards.
class TempStore {
 public:
  // The reference is valid only as long as this object, so whatever holds it has to be destroyed
  // first.
  PreferenceStore& Store() { return scratch.Store(); }

 private:
  ScratchStore scratch{"programs"};
};

class LevelScreen : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the engine exists and the scratch
  // preferences are installed before any object is created. The content has to be read before
  // Compose, which passes its address on and takes slider ranges and the swap speed from it.
  LevelScreen() {
    Log::SetStderr(false);
    Log::SetFile({});
    Physics::Install(engine);
    // The level screen's own scene, with a world of its own that nothing steps while editing.
    LoadEmptyLevelScene();
    Time::SetFixedDeltaTime(0.02f);
    const ProgramContentRead read = LoadProgramContent(ContentFolder() / "programs.json");
    // Fatal assertions cannot be used in a constructor, so a failed read is recorded as a test
    // failure and composition goes on with default content.
    EXPECT_TRUE(read.content) << read.error;
    if (read.content) content = *read.content;
    Compose();
  }

  // The time scale is set through a static call, so a test that changes it would otherwise pass
  // the change on to the next one. This body runs before the members go, while the engine still
  // exists.
  ~LevelScreen() override { Time::SetTimeScale(1.0f); }

  GameObject* Make(const char* name, Transform* parent = nullptr) {
    return GameObject::Create(name, parent);
  }
  // Returns the component, not the object, so the result can be assigned straight to a field. The
  // rect is attached and sized first, so it is already there when T is added.
  template <class T>
  T* Widget(const char* name, Transform* parent, glm::vec2 size = {100, 20}) {
    GameObject* o = Make(name, parent);
    o->AddComponent<RectTransform>()->sizeDelta = size;
    return o->AddComponent<T>();
  }
  // Sets no size, unlike Widget; the canvas, the program list and the command line set their own
  // afterwards.
  GameObject* Panel(const char* name, Transform* parent) {
    GameObject* o = Make(name, parent);
    o->AddComponent<RectTransform>();
    return o;
  }
  // The slide moves the rect of its own object by 300 units to the left. Its 0.25 s spans 12.5
  // frames of 0.02 s, which matters to a test that waits for a panel to arrive.
  MenuSlide* Slide(const char* name, Transform* parent, bool startOpen) {
    GameObject* o = Panel(name, parent);
    MenuSlide* slide = o->AddComponent<MenuSlide>();
    slide->menu = o->GetComponent<RectTransform>();
    slide->slideAmount = {-300, 0, 0};
    slide->slideTime = 0.25f;
    slide->startOpen = startOpen;
    return slide;
  }

  // The order follows the references: the road parts come first because ComposeRun takes them,
  // then the camera and selector that the runner points to. The three Build methods come last
  // since they write through `code`, which is null until the run is composed.
  void Compose() {
    GameObject* canvas = Panel("Canvas", nullptr);
    canvas->GetComponent<RectTransform>()->sizeDelta = {1280, 720};
    Transform* ui = &canvas->transform();

    const TestRoad parts = MakeTestRoad();
    builder = parts.builder;
    road = parts.road;
    templateCar = parts.templateCar;
    // The runner, inactive until its references are set.
    const ComposedRun run = ComposeRun({builder, templateCar, &content, 1000.0f, 2.0f}, RunViews::LevelScreen);
    runnerObject = run.runnerObject;
    code = run.code;
    creator = run.creator;
    tracker = run.tracker;
    tracker->failedMessage = Panel("Failed", ui);
    tracker->failedMessage->SetActive(false);
    tracker->failedReason = Widget<Text>("FailedReason", ui);
    tracker->timeDisplay = Widget<Text>("TimeDisplay", ui);

    GameObject* cameraObject = Make("MainCamera");
    // The start position equals the follow offset, which is where a camera with this offset sits
    // for a target at the origin.
    cameraObject->transform().SetPosition({0, 10, -10});
    cam = cameraObject->AddComponent<CamFollow>();
    cam->camTransform = cameraObject;
    cam->thisCam = cameraObject->AddComponent<Camera>();
    cam->offset = {0, 10, -10};
    cam->moveToTime = 0.5f;
    GameObject* levelCamObject = Make("LevelCam");
    levelCamObject->transform().SetPosition({0, 30, -30});
    Camera* levelCam = levelCamObject->AddComponent<Camera>();
    // Starts disabled so that the main camera is the only one of the two enabled.
    levelCam->SetEnabled(false);
    tracker->camFollow = cam;

    selector = Make("SelectVehicle")->AddComponent<SelectVehicle>();
    selector->controller = templateCar->GetComponent<VehicleController2>();
    // The selector and the runner refer to each other; the other half of the link is set below,
    // and both are needed.
    selector->carCode = code;
    selector->selectCam = cam;

    code->camFollow = cam;
    code->levelCam = levelCam;
    code->vehicleSelector = selector;
    code->targetArrow = Make("TargetArrow");
    code->targetArrow->SetActive(false);

    BuildEditor(ui);
    BuildSolutions(ui);
    BuildRunDisplay(ui);
  }

  void BuildEditor(Transform* ui) {
    code->menuSlide = Slide("EditingPanel", ui, true);
    code->goalSlide = Slide("GoalsPanel", ui, true);
    // What is parented to `editing` moves with the sliding panel. The warning, the running buttons
    // and the play button hang from the canvas instead and stay put when the panel slides away.
    Transform* editing = &code->menuSlide->transform();
    code->addProgram = Panel("AddPanel", editing);
    code->editProgram = Panel("EditPanel", editing);
    code->editProgram->SetActive(false);
    code->warningMessage = Panel("EmptyProgramWarning", ui);
    code->warningMessage->SetActive(false);
    code->runningButtons = Panel("RunningButtons", ui);
    code->runningButtons->SetActive(false);
    code->typeButton = Widget<UiImage>("TypeButton", editing);
    code->typeSymbol = Widget<UiImage>("TypeSymbol", editing);
    code->typeText = Widget<Text>("TypeText", editing);
    // The array holds the addresses of the six fields, so the loop fills the runner's own handles,
    // not copies.
    Handle<GameObject>* bars[] = {&code->strength1, &code->strength2, &code->strength3,
                                  &code->strength4, &code->strength5, &code->strength6};
    for (int i = 0; i < 6; ++i) *bars[i] = Panel(("Strength" + std::to_string(i + 1)).c_str(), editing);
    code->timeText = Widget<Text>("TimeText", editing);
    code->timeText2 = Widget<Text>("TimeText2", editing);
    for (Handle<Slider>* handle : {&code->editTimeSlider, &code->newTimeSlider}) {
      Slider* slider = Widget<Slider>("TimeSlider", editing);
      slider->SetRange(content.timeIncrement * content.maxTime, content.maxTime * content.maxTime);
      // The new value is ignored and the slider itself is passed on, so SetTime can tell which of
      // the two moved. The handle is captured by value and resolved at each event; if the slider
      // is gone, nothing happens.
      slider->onValueChanged.AddBoundListener(code, [h = Handle<Slider>(slider)](CarCode& c, float) {
        if (Slider* s = h.Get()) c.SetTime(*s);
      });
      *handle = slider;
    }
    for (std::size_t i = 0; i < code->programTypes.size(); ++i) {
      GameObject* button = Panel("TypeButton", editing);
      // Buttons stand 100 units apart in table order, so entry 2 sits at x = 200.
      button->transform().SetLocalPosition({100.0f * static_cast<float>(i), -200, 0});
      Button* b = button->AddComponent<Button>();
      // Copied into the listener by value, because `i` moves on. The button's place in
      // commandButtons equals the entry it selects.
      const int index = static_cast<int>(i);
      b->onClick.AddBoundListener(code, [index](CarCode& c) { c.ChangeType(index); });
      code->commandButtons.push_back(button);
    }
    code->commandHighlight = Panel("Highlight", editing);
    addButton = Widget<Button>("AddButton", editing);
    addButton->onClick.AddListener(code, &CarCode::AddProgram);
    startButton = Widget<Button>("PlayButton", ui);
    // A member pointer has the class that declares the member, so ProgramRunner is spelled out
    // here, where `code` is a CarCode pointer.
    startButton->onClick.AddListener<ProgramRunner>(code, &CarCode::StartProgram);
    // A child of the running buttons, so it stays inactive in the hierarchy until that panel is
    // activated.
    stopButton = Widget<Button>("StopButton", &code->runningButtons->transform());
    stopButton->onClick.AddListener<ProgramRunner>(code, &CarCode::StopProgram);

    // The program list: a scroll view whose content is laid out top to bottom.
    ScrollRect* scroll = Widget<ScrollRect>("ProgramScroll", editing, {300, 400});
    GameObject* list = Panel("ProgramList", &scroll->transform());
    RectTransform* listRect = list->GetComponent<RectTransform>();
    listRect->pivot = {0, 1};
    listRect->sizeDelta = {300, 400};
    scroll->content = listRect;
    code->listRect = scroll;
    code->programListRect = listRect;
    code->programListGroup = list->AddComponent<VerticalLayoutGroup>();
    code->swapSpeed = content.swapSpeed;

    GameObject* line = Panel("CommandLine", &list->transform());
    line->GetComponent<RectTransform>()->sizeDelta = {300, 40};
    // The line's fields point at its own children, and its listeners at this component, so a line
    // is complete in itself.
    ProgramLine* programLine = line->AddComponent<ProgramLine>();
    programLine->typeButton = Widget<UiImage>("LineType", &line->transform());
    programLine->typeSymbol = Widget<UiImage>("LineSymbol", &line->transform());
    programLine->typeText = Widget<Text>("LineName", &line->transform());
    programLine->strength1 = Panel("Bar1", &line->transform());
    programLine->strength2 = Panel("Bar2", &line->transform());
    programLine->strength3 = Panel("Bar3", &line->transform());
    programLine->timeText = Widget<Text>("LineTime", &line->transform());
    programLine->numberText = Widget<Text>("LineNumber", &line->transform());
    Button* tap = line->AddComponent<Button>();
    tap->onClick.AddListener(programLine, &ProgramLine::EditSettings);
    Button* up = Widget<Button>("Up", &line->transform());
    // Order counts from the top, so moving up is -1 and moving down is +1.
    up->onClick.AddBoundListener(programLine, [](ProgramLine& l) { l.ChangeOrder(-1); });
    Button* down = Widget<Button>("Down", &line->transform());
    down->onClick.AddBoundListener(programLine, [](ProgramLine& l) { l.ChangeOrder(1); });
    // Switched off once it is fully wired: it serves as the runner's listTemplate and is not
    // itself a command in the list.
    line->SetActive(false);
    code->listTemplate = line;
  }

  void BuildSolutions(Transform* ui) {
    code->solutionsMenu = Slide("SolutionsMenu", ui, false);
    // The menu starts both closed and inactive, so a test has to see it activated as well as slid
    // in.
    code->solutionsMenu->gameObject().SetActive(false);
    GameObject* tiles = Panel("SolutionTiles", ui);
    GameObject* tile = Panel("SolutionTile", &tiles->transform());
    SolutionSelection* selection = tile->AddComponent<SolutionSelection>();
    selection->vehicle = Widget<Text>("Vehicle", &tile->transform());
    selection->commands = Widget<Text>("Commands", &tile->transform());
    selection->time = Widget<Text>("Time", &tile->transform());
    selection->tile = tile->AddComponent<UiImage>();
    // A grey that matches neither the green of sameCar nor the red of wrongCar, so a test can tell
    // whether either colour has been applied.
    selection->tile->color = {0.5f, 0.5f, 0.5f, 1};
    selection->sameCar = {0, 1, 0, 1};
    selection->wrongCar = {1, 0, 0, 1};
    tile->AddComponent<Button>()->onClick.AddListener(selection, &SolutionSelection::Choose);
    tile->SetActive(false);
    code->solutionTile = tile;
    code->solutionWarning = Panel("SolutionWarning", ui);
    code->solutionWarning->SetActive(false);
  }

  void BuildRunDisplay(Transform* ui) {
    code->currentCommandSlider = Widget<Slider>("CurrentSlider", ui);
    code->currentCommandTitle = Widget<Text>("CurrentTitle", ui);
    code->currentCommandColor = Widget<UiImage>("CurrentColor", ui);
    code->currentCommandSymbol = Widget<UiImage>("CurrentSymbol", ui);
    code->currentCommandNumber = Widget<Text>("CurrentNumber", ui);
  }

  /// Activates the runner: its set-up runs (solutions, editor, the road for editing).
  void Open() {
    // Until this call the runner is inactive, so a test can still write preferences or change
    // fields that the set-up will read.
    runnerObject->SetActive(true);
    driver.RunFrames(3);
  }

  /// Composes a command of table entry `type` at full strength and `time` seconds, and adds it.
  void Add(int type, float time) {
    // The type goes first, so whatever ChangeType does to the new program, the given time is the
    // one added. The time is written directly, bypassing the slider and its range, while the click
    // takes the same path as the player's.
    code->ChangeType(type);
    code->newProgram.time = time;
    addButton->Click();
  }

  /// Runs frames until the run plays (at most 5 s); false if it never did.
  [[nodiscard]] bool RunUntilPlaying() {
    // 250 frames of 0.02 s make the 5 s.
    return driver.RunUntil([this] { return code->playProgram; }, 250);
  }

  // Reads the same store that `installed` puts in place, so it sees what the runner wrote through
  // the preferences.
  std::string Stored(const std::string& key) { return store.Store().GetString(key); }

  // Members are destroyed in reverse order, so the engine outlives the driver that refers to it,
  // and the store outlives `installed`.
  Engine engine;
  // 50 frames a second give 0.02 s a frame, matching the fixed step set in the constructor; change
  // one without the other and a frame no longer holds exactly one step.
  HeadlessDriver driver{engine, 50.0f};
  TempStore store;
  ScopedPrefs installed{store.Store()};
  // ComposeRun is given the address of this member, so it has to live as long as the composed run.
  ProgramContent content;
  GameObject* runnerObject = nullptr;
  CarCode* code = nullptr;
  SceneCreator* creator = nullptr;
  GameTracker* tracker = nullptr;
  TrackBuilder* builder = nullptr;
  Road* road = nullptr;
  GameObject* templateCar = nullptr;
  CamFollow* cam = nullptr;
  SelectVehicle* selector = nullptr;
  Button* addButton = nullptr;
  Button* startButton = nullptr;
  Button* stopButton = nullptr;
};

}  // namespace voltrix::test
