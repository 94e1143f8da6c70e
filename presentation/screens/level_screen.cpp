/*
 * Composes the level screen: the cameras, the runner with its judge and vehicle selection, and the
 * editing panels around them. ComposeRun must come first, because it fills the build with the
 * runner, the panel keeper and the cameras that the widgets bind to. LevelEditScreen::Build then
 * lays out the goals, the program list, the composer and the saved solutions, handing their
 * handles to the runner and the track builder. AddLevelLabels follows, since it takes the labels
 * made there, and ScreenLabels then keeps their text current each frame. Connect and Show tie the
 * screen to the menus between roads.
 */
#include "presentation/screens/level_screen.h"

#include <algorithm>
#include <cmath>

#include "levels/progress_keys.h"
#include "content/program_content.h"
#include "levels/level_catalogue.h"
#include "levels/part_components.h"
#include "levels/track_builder.h"
#include "mechanics/mechanism_parts.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/mesh/primitives.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/number_text.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/vertical_layout.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "effects/menu_slide.h"
#include "effects/scan_effect.h"
#include "presentation/save_problem_notice.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/program_line.h"
#include "runs/program_setup.h"
#include "runs/run_composition.h"
#include "runs/solution_selection.h"
#include "runs/game_tracker.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix::screens {

namespace {

// The run tracker's settings in the level screen: how long a car may stand still in all before
// the run fails, and how long the failure banner stays before the road is rebuilt for editing
// (seconds of game time).
constexpr float kStillFailTime = 5.0f;
constexpr float kFailedMessageTime = 2.0f;
// The run camera: where it follows the car from (world units), how it looks, and how long its
// glides between the follow pose and the level's framing take (seconds of game time).
constexpr glm::vec3 kFollowOffset{0.0f, 9.0f, -15.0f};
// From 9 up and 15 back, a sight line falling at 28 degrees drops about 8 units over those 15, so
// it passes about 1 unit above the followed point. Change the offset and the pitch together to
// keep the car in view.
constexpr float kFollowPitch = 28.0f;
constexpr float kFollowFieldOfView = 55.0f;
constexpr float kGlideTime = 0.6f;
// The scanner's sweep.
constexpr float kScanVolume = 0.5f;

// The level screen's own labels: the road's name, the stored records, the program's length.
class ScreenLabels final : public Component {
 public:
  VOLTRIX_COMPONENT(ScreenLabels)
  Handle<TrackBuilder> trackBuilder;
  Handle<CarCode> runner;
  // Labels made by Goals and Editor, handed over in AddLevelLabels.
  Handle<Text> roadTitle, bestLine, commandCount;
  // Shown while the program has no commands.
  Handle<GameObject> emptyHint;
  /// Names the vehicle the last unlock announced.
  Handle<Text> unlockText;
  // Turns the stored vehicle index into a name.
  Handle<VehicleController2> catalogue;

  // Reads the builder, the runner and the stored progress each frame, so edits, records and
  // unlocks appear without anyone reporting them.
  void Update() override {
    const TrackBuilder* builder = trackBuilder.Get();
    const CarCode* code = runner.Get();
    if (!builder || !code) return;
    const Road* road = builder->SelectedRoad();
    // Without a road the title is blank, while the record line below keeps its last text.
    if (Text* title = roadTitle.Get())
      title->text = road ? std::to_string(builder->selectedRoad + 1) + ". " + road->name : std::string();
    if (Text* best = bestLine.Get(); best && road) {
      // A road without a record is recognised by its formatted time: whatever FormatTime turns
      // into "0.00s" shows as a dash, and the command record is then left out too.
      const float time = Prefs().GetRecordFloat(RoadKeys(*road).Time());
      const std::string shown = FormatTime(time);
      best->text = shown == "0.00s" ? "Best: -"
                                    : "Best: " + shown + "   least commands " +
                                          std::to_string(Prefs().GetRecordInt(RoadKeys(*road).Commands()));
    }
    // Only a count of exactly 1 takes the singular, so an empty program reads "0 commands".
    if (Text* count = commandCount.Get())
      count->text = std::to_string(code->carCode.size()) + (code->carCode.size() == 1 ? " command" : " commands");
    SetShown(emptyHint, code->carCode.empty());
    if (Text* unlocked = unlockText.Get()) {
      const VehicleController2* cars = catalogue.Get();
      const int vehicle = Prefs().GetInt(StoreKey::LastUnlockedVehicle);
      // An index outside the catalogue leaves the label as it was.
      if (cars && vehicle >= 0 && vehicle < static_cast<int>(cars->vehicles.size()))
        unlocked->text = "New car unlocked: " + cars->vehicles[static_cast<std::size_t>(vehicle)].name;
    }
  }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "trackBuilder", trackBuilder);
    Field(v, "runner", runner);
    Field(v, "roadTitle", roadTitle);
    Field(v, "bestLine", bestLine);
    Field(v, "commandCount", commandCount);
    Field(v, "emptyHint", emptyHint);
    Field(v, "unlockText", unlockText);
    Field(v, "catalogue", catalogue);
  }
};

void CommandLine(MainSceneBuild& b, GameObject& list);
// Declared ahead because Composing calls it for both panels. The references are the runner's own
// handles, which the row fills in.
void ComposeRow(MainSceneBuild& b, GameObject& panel, Handle<GameObject>& bar1, Handle<GameObject>& bar2,
                Handle<GameObject>& bar3, Handle<Text>& timeLabel, Handle<Slider>& slider);

// Sets up two cameras with separate jobs, and must run before Runner, which hands both to the
// runner, the tracker and the vehicle selection.
void LevelCameras(MainSceneBuild& b) {
  // The framing camera stands for the level's overview pose; the run camera draws.
  Camera* framing = b.screen.level.camera->thisCam.Get();
  // Disabled so that it does not draw over the run camera; its pose is still read for the glides.
  framing->SetEnabled(false);
  b.levelCam = framing;
  GameObject* cameraObject = GameObject::Create("RunCamera");
  cameraObject->tag = "MainCamera";
  // Set before CamFollow exists, because the follow rotation is taken from the camera as it
  // starts.
  cameraObject->transform().SetRotation(QuatFromEuler({kFollowPitch, 0.0f, 0.0f}));
  Camera* drawn = cameraObject->AddComponent<Camera>();
  drawn->fieldOfView = kFollowFieldOfView;
  // The far plane, fog and background are copied from the framing camera, so a road looks the same
  // from either pose. The field of view is the run camera's own.
  drawn->farClipPlane = framing->farClipPlane;
  drawn->fogStart = framing->fogStart;
  drawn->fogEnd = framing->fogEnd;
  drawn->clearColor = framing->clearColor;
  CamFollow* follow = cameraObject->AddComponent<CamFollow>();
  // The camera object moves itself: the follower sits on the very object it moves.
  follow->camTransform = cameraObject;
  follow->thisCam = drawn;
  follow->offset = kFollowOffset;
  follow->moveToTime = kGlideTime;
  b.screen.runCamera = follow;
  // The follow rotation is the one the camera has when it starts. Until the first road is
  // framed the camera stands the framing's starting distance back from the start of the
  // roads, which shows nothing close up.
  cameraObject->transform().SetPosition(-CamMoveToFit::kStartDistance * framing->transform().Forward());
}

// Takes over the composed run and adds what the level screen needs around it. It reads the run
// camera, the framing camera and the level from the build, so ComposeRun fills those first.
void Runner(MainSceneBuild& b, const ContentRun& run, const MaterialPtr& paint) {
  b.runnerObject = run.run.runnerObject;
  b.code = run.run.code;
  b.screen.runner = b.code;
  b.screen.creator = run.run.creator;
  b.screen.templateCar = run.templateCar;
  b.catalogue = run.catalogue;
  // Chosen before the selector and ChooseVehicle below read it, so that both start from the same
  // car.
  b.catalogue->selectedVehicle = StartingVehicle(b.content);

  GameTracker* tracker = run.run.tracker;
  tracker->camFollow = b.screen.runCamera;
  // The award dings and the win and new-car clips; the content ships no sounds of its own.
  tracker->completeSound = GameObject::Create("AwardDing", &tracker->transform())->AddComponent<AudioSource>();
  tracker->winLoseSounds = GameObject::Create("WinSounds", &tracker->transform())->AddComponent<AudioSource>();
  // Called after both audio sources are assigned, since it is there to fill them.
  tracker->UseDefaultSounds();
  b.screen.tracker = tracker;
  // Each road builds up to the sound of the scanner.
  if (ScanEffect* scanner = b.screen.level.scanner) {
    // The sweep sits on the scanner's own object; a level composed without a scanner has no sweep
    // sound.
    AudioSource* sweep = scanner->gameObject().AddComponent<AudioSource>();
    sweep->clip = SynthScanSweep();
    sweep->SetVolume(kScanVolume);
    scanner->soundSource = sweep;
  }

  SelectVehicle* selector = GameObject::Create("SelectVehicle")->AddComponent<SelectVehicle>();
  selector->controller = b.catalogue;
  selector->carCode = b.code;
  selector->selectCam = b.screen.runCamera;
  selector->currentVehicle = b.catalogue->selectedVehicle;
  // The same material the run was composed with, so a colour picked in the selection also reaches
  // the run's cars.
  selector->mainVehicleColor = paint;
  selector->scanner = b.screen.level.scanner;
  selector->scanStart = 0.0f;
  selector->scanSpeed = 2.5f;
  selector->vehicleSelectOrder = VehicleSelectOrder(*b.catalogue, NewPlayerVehicle(b.content));
  b.screen.selector = selector;
  // Applied once the selector is set up, with the index already stored in the catalogue.
  ChooseVehicle(run.run, *b.catalogue, b.catalogue->selectedVehicle);
  b.code->camFollow = b.screen.runCamera;
  b.code->levelCam = b.levelCam;
  b.code->vehicleSelector = selector;
  // Made before any widget exists, because the buttons built later take it as a listener target
  // and fill in its handles.
  b.panels = GameObject::Create("EditorPanels")->AddComponent<EditorPanels>();
  b.panels->runner = b.code;

  // A downward cone floating over the level's target while the player edits.
  GameObject* arrow = GameObject::Create("TargetArrow");
  GameObject* cone = GameObject::Create("Cone", &arrow->transform());
  // Half a turn about x points the tip downward. It is applied to the child, so the parent arrow
  // keeps a plain rotation and can be placed freely.
  cone->transform().SetLocalEulerAngles({180.0f, 0.0f, 0.0f});
  cone->AddComponent<MeshFilter>(std::make_shared<const Mesh>(ConeMesh(1.2f, 2.5f, 16)));
  MaterialPtr arrowMat = Material::Create("unlit", kGold);
  cone->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{arrowMat});
  cone->tag = "NoScan";
  // Starts hidden; the runner is given the arrow below.
  arrow->SetActive(false);
  b.code->targetArrow = arrow;
}

// Top left: the road's name and its goals; it slides up out of the way during a run.
void Goals(MainSceneBuild& b) {
  // Positions count up from the bottom left. The panel spans 602 to 708, and the program panel
  // below it ends at 592, which leaves a gap of 10.
  GameObject* panel = b.ui.Box("GoalsPanel", b.Pinned(b.editorRoot, {0, 1}), {12, 602}, {430, 106}, kPanel, 10);
  // A slide of 140 is more than the panel's height of 106, so its lower edge ends above where its
  // upper edge was.
  b.code->goalSlide = b.ui.Slide(*panel, {0, 140, 0}, true);
  Transform* p = &panel->transform();
  b.roadTitle = b.ui.Label("RoadTitle", p, {14, 72}, {400, 28}, "", 22, kWhite);
  TrackBuilder* builder = b.screen.level.builder;
  // This label and the two goal values go to the track builder, while the road's title and the
  // record line are written by ScreenLabels.
  builder->levelGoal = b.ui.Label("LevelGoal", p, {14, 48}, {400, 22}, "", 16, kAccent);
  b.ui.Label("TimeGoalCaption", p, {14, 26}, {110, 20}, "Time goal", 15, kMuted);
  builder->timeGoal = b.ui.Label("TimeGoal", p, {124, 26}, {80, 20}, "", 15, kGold);
  b.ui.Label("CommandGoalCaption", p, {214, 26}, {140, 20}, "Command goal", 15, kMuted);
  builder->commandGoal = b.ui.Label("CommandGoal", p, {344, 26}, {60, 20}, "", 15, kGold);
  b.bestLine = b.ui.Label("BestLine", p, {14, 5}, {400, 20}, "", 14, kMuted);
}

// Left: the program list with its clear control; it slides out to the left during a run.
void Editor(MainSceneBuild& b) {
  GameObject* panel = b.ui.Box("ProgramPanel", b.Pinned(b.editorRoot, {0, 1}), {12, 156}, {300, 436}, kPanel, 10);
  // Far enough out to clear a wide window's margin as well.
  b.code->menuSlide = b.ui.Slide(*panel, {-400, 0, 0}, true);
  Transform* p = &panel->transform();
  b.ui.Label("ProgramTitle", p, {14, 400}, {180, 28}, "PROGRAM", 20, kWhite);
  b.commandCount = b.ui.Label("CommandCount", p, {120, 400}, {90, 28}, "", 15, kMuted);
  Button* clear = b.ui.Action("ClearButton", p, {216, 402}, {70, 26}, "Clear", kButton, 14);
  clear->onClick.AddListener(b.code, &CarCode::ClearProgram);

  GameObject* view = b.ui.Panel("ProgramScroll", p, {8, 8}, {284, 388});
  ScrollRect* scroll = view->AddComponent<ScrollRect>();
  GameObject* list = GameObject::Create("ProgramList", &view->transform());
  RectTransform* listRect = list->AddComponent<RectTransform>();
  // Anchor and pivot both sit at the top left, so when ListHeightFit makes the list taller it
  // grows downward and the first line stays at the top.
  listRect->anchorMin = listRect->anchorMax = {0.0f, 1.0f};
  listRect->pivot = {0.0f, 1.0f};
  listRect->sizeDelta = {284, 388};
  listRect->SetAnchoredPosition({0, 0});
  scroll->content = listRect;
  b.code->listRect = scroll;
  b.code->programListRect = listRect;
  VerticalLayoutGroup* layout = list->AddComponent<VerticalLayoutGroup>();
  layout->spacing = 4.0f;
  b.code->programListGroup = layout;
  // Goes on the view and not on the list, because ListHeightFit takes its own object's size as the
  // window's height.
  view->AddComponent<ListHeightFit>()->runner = b.code;
  // Hung on the view, beside the list, so the layout does not treat it as a line and it does not
  // scroll.
  b.emptyHint = b.ui.Label("EmptyHint", &view->transform(), {10, 300}, {264, 60},
                       "Pick a command below and press Add", 15, kMuted, {0.5f, 0.5f});
  CommandLine(b, *list);
}

// The template of a command line: tap it to edit its command, arrows to move it.
void CommandLine(MainSceneBuild& b, GameObject& list) {
  // Made once and handed to the runner as listTemplate. What is built here sets the look of a line
  // and what it reacts to.
  GameObject* line = b.ui.Box("CommandLine", &list.transform(), {0, 0}, {284, 46}, kPanelLight, 6);
  Transform* l = &line->transform();
  ProgramLine* programLine = line->AddComponent<ProgramLine>();
  programLine->codeScript = b.code;
  programLine->numberText = b.ui.Label("LineNumber", l, {6, 0}, {30, 46}, "", 15, kMuted);
  GameObject* badge = b.ui.Box("LineType", l, {36, 7}, {32, 32}, kButton, 6);
  programLine->typeButton = badge->GetComponent<UiImage>();
  programLine->typeSymbol = b.ui.Symbol("LineSymbol", &badge->transform(), {4, 4}, 24, "");
  programLine->typeText = b.ui.Label("LineName", l, {76, 0}, {80, 46}, "", 16, kWhite);
  // Pointers to the three handles let one loop fill three separately named fields.
  Handle<GameObject>* bars[] = {&programLine->strength1, &programLine->strength2, &programLine->strength3};
  // The bars rise like a signal meter: x is 150, 159 and 168, with heights of 10, 16 and 22 from a
  // common base.
  for (int i = 0; i < 3; ++i)
    *bars[i] = b.ui.Box("LineBar" + std::to_string(i + 1), l, {150.0f + 9.0f * static_cast<float>(i), 12.0f},
                      {6, 10.0f + 6.0f * static_cast<float>(i)}, kAccent, 1);
  programLine->timeText = b.ui.Label("LineTime", l, {182, 0}, {52, 46}, "", 16, kWhite);
  Button* tap = line->AddComponent<Button>();
  // The order of the two listeners matters: EditSettings puts the runner into editing, and
  // ShowEdit does nothing until it is.
  tap->onClick.AddListener(programLine, &ProgramLine::EditSettings);
  tap->onClick.AddListener(b.panels, &EditorPanels::ShowEdit);
  Button* up = b.ui.Action("MoveUp", l, {236, 24}, {42, 20}, "");
  b.ui.Symbol("MoveUpSymbol", &up->transform(), {13, 2}, 16, "icon_up");
  // Minus one moves the command towards the start of the program, plus one towards its end.
  up->onClick.AddBoundListener(programLine, [](ProgramLine& each) { each.ChangeOrder(-1); });
  Button* down = b.ui.Action("MoveDown", l, {236, 2}, {42, 20}, "");
  b.ui.Symbol("MoveDownSymbol", &down->transform(), {13, 2}, 16, "icon_down");
  down->onClick.AddBoundListener(programLine, [](ProgramLine& each) { each.ChangeOrder(1); });
  // Hidden, so that the template itself does not appear as an extra line in the list.
  line->SetActive(false);
  b.code->listTemplate = line;
}

// Bottom: the command being composed. The type buttons and the type display serve both the
// adding panel and the editing panel.
void Composing(MainSceneBuild& b) {
  GameObject* composer = b.ui.Box("Composer", b.Pinned(b.editorRoot, {0.5f, 0}), {324, 12}, {772, 132}, kPanel, 10);
  Transform* c = &composer->transform();
  GameObject* highlight = b.ui.Panel("TypeHighlight", c, {0, 0}, {132, 44});
  highlight->AddComponent<WidgetStyle>()->outline = kWhite;
  highlight->GetComponent<WidgetStyle>()->outlineWidth = 3.0f;
  highlight->GetComponent<WidgetStyle>()->rounding = 8.0f;
  // One button per command type, 136 apart and 132 wide. A fifth ends at 10 + 4 * 136 + 132 = 686,
  // inside the panel's 772; a sixth would end at 822, so more types need a new layout.
  for (std::size_t i = 0; i < b.code->programTypes.size(); ++i) {
    const ProgramTypes& type = b.code->programTypes[i];
    Button* choice = b.ui.Action("Type" + type.name, c, {10.0f + 136.0f * static_cast<float>(i), 78}, {132, 44}, "",
                                 type.displayColor);
    b.ui.Symbol("TypeSymbol", &choice->transform(), {8, 8}, 28, type.symbol);
    b.ui.Label("TypeName", &choice->transform(), {40, 0}, {90, 44}, type.name, 17, kWhite);
    // Copied into the listener, so each button keeps its own number after the loop has moved on.
    const int index = static_cast<int>(i);
    choice->onClick.AddBoundListener(b.code, [index](CarCode& runner) { runner.ChangeType(index); });
    // Appended in type order, so a button's place in the list equals its type's index.
    b.code->commandButtons.push_back(&choice->gameObject());
  }
  // Drawn over the buttons.
  highlight->transform().SetAsLastSibling();
  b.code->commandHighlight = highlight;

  GameObject* display = b.ui.Box("TypeDisplay", c, {10, 12}, {150, 56}, kButton, 8);
  b.code->typeButton = display->GetComponent<UiImage>();
  b.code->typeSymbol = b.ui.Symbol("TypeDisplaySymbol", &display->transform(), {10, 12}, 32, "");
  b.code->typeText = b.ui.Label("TypeDisplayName", &display->transform(), {48, 0}, {100, 56}, "", 18, kWhite);

  b.panels->composer = composer;
  // The adding and editing panels cover the same rectangle, so just one may show at a time;
  // EditorPanels sees to the switching.
  GameObject* add = b.ui.Panel("AddPanel", c, {166, 6}, {600, 66});
  GameObject* edit = b.ui.Panel("EditPanel", c, {166, 6}, {600, 66});
  b.code->addProgram = add;
  b.code->editProgram = edit;
  // Both rows are built alike but fill different handles: the first three bars, timeText and
  // newTimeSlider belong to adding, the others to editing.
  ComposeRow(b, *add, b.code->strength1, b.code->strength2, b.code->strength3, b.code->timeText, b.code->newTimeSlider);
  ComposeRow(b, *edit, b.code->strength4, b.code->strength5, b.code->strength6, b.code->timeText2, b.code->editTimeSlider);
  Button* addButton = b.ui.Action("AddButton", &add->transform(), {470, 6}, {126, 54}, "Add", kGo, 20);
  addButton->onClick.AddListener(b.code, &CarCode::AddProgram);

  Transform* e = &edit->transform();
  Button* confirm = b.ui.Action("ConfirmButton", e, {470, 6}, {126, 26}, "Save", kGo, 15);
  // Saving an edit goes through AddProgram, as adding does. The runner's listener is added before
  // ShowAdd, which refuses while an existing line is still being edited; Delete and Close below
  // keep the same order.
  confirm->onClick.AddListener(b.code, &CarCode::AddProgram);
  confirm->onClick.AddListener(b.panels, &EditorPanels::ShowAdd);
  Button* remove = b.ui.Action("DeleteButton", e, {470, 34}, {60, 26}, "Delete", kStop, 14);
  remove->onClick.AddListener(b.code, &CarCode::DeleteCode);
  remove->onClick.AddListener(b.panels, &EditorPanels::ShowAdd);
  Button* close = b.ui.Action("CloseEditButton", e, {536, 34}, {60, 26}, "Close", kButton, 14);
  close->onClick.AddListener(b.code, &CarCode::CloseEdit);
  close->onClick.AddListener(b.panels, &EditorPanels::ShowAdd);
  // Editing starts hidden, which leaves the adding panel as the first one shown.
  edit->SetActive(false);

  // Right of the composer: play.
  Button* play = b.ui.Action("playButton", b.Pinned(b.editorRoot, {1, 0}), {1108, 12}, {160, 132}, "", kGo, 26);
  b.ui.Symbol("PlaySymbol", &play->transform(), {56, 52}, 48, "icon_play");
  b.ui.Label("PlayCaption", &play->transform(), {0, 12}, {160, 36}, "PLAY", 24, kWhite, {0.5f, 0.5f});
  // StartProgram is inherited from ProgramRunner, so its member pointer has that type and the
  // listener's class must be named.
  play->onClick.AddListener<ProgramRunner>(b.code, &CarCode::StartProgram);
  b.panels->playButton = &play->gameObject();
  // Top right: to the level selection.
  b.roadsButton = b.ui.Action("RoadsButton", b.Pinned(b.editorRoot, {1, 1}), {1108, 652}, {160, 56}, "Roads", kButton, 20);
  // The panel keeper shows this button only while editing. Its click is not wired here; the build
  // keeps the button for that.
  b.panels->roadsButton = &b.roadsButton->gameObject();

  // Placed on the canvas root and not among the editing controls. EditorPanels takes it away again
  // after its time.
  GameObject* warning = b.ui.Box("EmptyProgramWarning", b.Pinned(b.root, {0.5f, 0.5f}), {440, 330}, {400, 70}, kStop, 10);
  b.ui.Label("WarningText", &warning->transform(), {0, 0}, {400, 70}, "Add a command to your program first", 18,
           kWhite, {0.5f, 0.5f});
  warning->SetActive(false);
  b.code->warningMessage = warning;
}

// One panel's strength, time and slider controls.
void ComposeRow(MainSceneBuild& b, GameObject& panel, Handle<GameObject>& bar1, Handle<GameObject>& bar2, Handle<GameObject>& bar3,
                Handle<Text>& timeLabel, Handle<Slider>& slider) {
  // Builds one row and writes its handles through the references, so the runner can drive the
  // adding and editing rows separately.
  Transform* p = &panel.transform();
  Button* strength = b.ui.Action("StrengthButton", p, {0, 6}, {110, 54}, "", kButton);
  b.ui.Label("StrengthCaption", &strength->transform(), {8, 0}, {60, 54}, "Strength", 14, kMuted);
  Handle<GameObject>* bars[] = {&bar1, &bar2, &bar3};
  // Bars at x 72, 83 and 94 with heights of 10, 19 and 28, all standing on the same line.
  for (int i = 0; i < 3; ++i)
    *bars[i] = b.ui.Box("Bar" + std::to_string(i + 1), &strength->transform(),
                      {72.0f + 11.0f * static_cast<float>(i), 14.0f}, {8, 10.0f + 9.0f * static_cast<float>(i)},
                      kAccent, 1);
  strength->onClick.AddListener(b.code, &CarCode::ChangeStrength);

  Button* less = b.ui.Action("TimeDown", p, {118, 6}, {40, 54}, "-", kButton, 24);
  less->onClick.AddBoundListener(b.code, [](CarCode& runner) { runner.ChangeTime(-1); });
  timeLabel = b.ui.Label("TimeText", p, {160, 6}, {70, 54}, "", 22, kWhite, {0.5f, 0.5f});
  Button* more = b.ui.Action("TimeUp", p, {232, 6}, {40, 54}, "+", kButton, 24);
  more->onClick.AddBoundListener(b.code, [](CarCode& runner) { runner.ChangeTime(1); });

  b.ui.Label("SliderCaption", p, {282, 38}, {180, 20}, "Time (drag)", 13, kMuted);
  GameObject* sliderObject = b.ui.Panel("TimeSlider", p, {282, 10}, {180, 28});
  Slider* s = sliderObject->AddComponent<Slider>();
  // The sliders carry time × maxTime; whole numbers give steps of a tenth of a second.
  s->SetWholeNumbers(true);
  // The lowest value stands for a time of 0.1 and the highest for maxTime. If maxTime is 10, the
  // slider runs from 1 to 100 and 37 means 3.7 seconds.
  s->SetRange(b.code->maxTime * 0.1f, b.code->maxTime * b.code->maxTime);
  // Attached after the range is set, so the setup cannot change the runner's time. The handle
  // names this row's own slider, since two rows share the same runner.
  s->onValueChanged.AddBoundListener(b.code, [h = Handle<Slider>(s)](CarCode& runner, float) {
    if (Slider* moved = h.Get()) runner.SetTime(*moved);
  });
  slider = s;
}

// Right: the saved solutions of the road, when it has any.
void Solutions(MainSceneBuild& b) {
  // The holder hides the menu while a run plays, without disturbing the menu's own slides.
  GameObject* holder = b.ui.Panel("SolutionsHolder", b.editorRoot, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->anchor = {1.0f, 0.5f};
  // EditorPanels hides this holder during a run, and the menu inside keeps its own state for when
  // it returns.
  b.panels->solutionsHolder = holder;
  GameObject* list = b.ui.Box("SolutionsMenu", &holder->transform(), {1060, 230}, {208, 300}, kPanel, 10);
  // Starting from x 1060, a slide of 300 puts the menu's left edge at 1360, well past its resting
  // right edge of 1268.
  b.code->solutionsMenu = b.ui.Slide(*list, {300, 0, 0}, true);
  Transform* m = &list->transform();
  b.ui.Label("SolutionsTitle", m, {12, 268}, {190, 26}, "Saved solutions", 16, kWhite);
  GameObject* tiles = b.ui.Panel("SolutionTiles", m, {6, 6}, {196, 258});
  VerticalLayoutGroup* layout = tiles->AddComponent<VerticalLayoutGroup>();
  // Tiles are 48 high with 4 between them: five take 256 of the 258 available, and there is no
  // scroll view here for more.
  layout->spacing = 4.0f;
  // The template for one saved solution; it is hidden below and handed to the runner as
  // solutionTile.
  GameObject* tile = b.ui.Box("SolutionTile", &tiles->transform(), {0, 0}, {196, 48}, kPanelLight, 6);
  Transform* t = &tile->transform();
  SolutionSelection* selection = tile->AddComponent<SolutionSelection>();
  selection->vehicle = b.ui.Label("TileVehicle", t, {8, 24}, {180, 22}, "", 14, kWhite);
  selection->commands = b.ui.Label("TileCommands", t, {8, 2}, {100, 22}, "", 13, kMuted);
  selection->time = b.ui.Label("TileTime", t, {110, 2}, {80, 22}, "", 13, kGold);
  selection->tile = tile->GetComponent<UiImage>();
  // The two backgrounds of a tile: the ordinary one when the solution's car matches, a dull red
  // when it was made with another.
  selection->sameCar = kPanelLight;
  selection->wrongCar = {0.45f, 0.2f, 0.2f, 0.95f};
  tile->AddComponent<Button>()->onClick.AddListener(selection, &SolutionSelection::Choose);
  tile->SetActive(false);
  b.code->solutionTile = tile;
  // Starts inactive, which is the state the menu code tests for before sliding it in for a road
  // with solutions.
  list->SetActive(false);

  GameObject* warning = b.ui.Box("SolutionWarning", b.Pinned(b.root, {0.5f, 0.5f}), {420, 300}, {440, 120}, kPanelLight, 10);
  b.ui.Label("SolutionWarningText", &warning->transform(), {0, 56}, {440, 56},
           "This solution was made with another car", 17, kWhite, {0.5f, 0.5f});
  Button* load = b.ui.Action("LoadAnywayButton", &warning->transform(), {40, 14}, {170, 40}, "Load anyway", kGo);
  // Loading comes first and closing the question second; Cancel closes it without loading.
  load->onClick.AddListener(b.code, &CarCode::SolutionWarningLoad);
  load->onClick.AddBoundListener(b.code, [](CarCode& runner) { SetShown(runner.solutionWarning, false); });
  Button* cancel = b.ui.Action("CancelLoadButton", &warning->transform(), {230, 14}, {170, 40}, "Cancel");
  cancel->onClick.AddBoundListener(b.code, [](CarCode& runner) { SetShown(runner.solutionWarning, false); });
  warning->SetActive(false);
  b.code->solutionWarning = warning;
}

}  // namespace

// Fills the build in an order the later steps rely on: the level first, then the cameras made from
// its framing, then the runner that refers to both.
void ComposeRun(MainSceneBuild& b) {
  // One paint for every model: the colour the player picks repaints them all, run cars included.
  MaterialPtr paint = Material::Create("lit");
  paint->name = "VehiclePaint";
  // The road catalogue, the runner, the judge and the car template, composed as every run is.
  const ContentRun run = ComposeContentRun(b.content, RunViews::LevelScreen, paint);
  b.screen.level = run.level;
  LevelCameras(b);
  Runner(b, run, paint);
}

// Call it after LevelEditScreen::Build and ComposeRun, because the empty hint's pointer is
// followed here at once. The component sits on the canvas root, so hiding the editing controls
// does not stop it.
void AddLevelLabels(MainSceneBuild& b) {
  ScreenLabels* shown = b.root->gameObject().AddComponent<ScreenLabels>();
  shown->trackBuilder = b.screen.level.builder;
  shown->runner = b.code;
  shown->roadTitle = b.roadTitle;
  shown->bestLine = b.bestLine;
  shown->commandCount = b.commandCount;
  shown->emptyHint = &b.emptyHint->gameObject();
  shown->unlockText = b.unlockText;
  shown->catalogue = b.catalogue;

  // Said once per start, over whatever screen is up, when progress cannot be kept.
  GameObject* notice = b.ui.Box("SaveNotice", b.Pinned(b.root, {0.5f, 0}), {324, 152}, {772, 60}, kPanel, 8);
  SaveProblemNotice* saveNotice = b.root->gameObject().AddComponent<SaveProblemNotice>();
  saveNotice->panel = notice;
  // The notice component gets two lines to fill, the message above and the reason in smaller type
  // below, and the panel waits hidden.
  saveNotice->message = b.ui.Label("SaveNoticeText", &notice->transform(), {14, 32}, {744, 24}, "", 17, kGold);
  saveNotice->detail = b.ui.Label("SaveNoticeReason", &notice->transform(), {14, 6}, {744, 24}, "", 13, kWhite);
  notice->SetActive(false);
}

// Uses the editing root already in the build instead of making its own. The runner and the panel
// keeper must exist by now, because each part binds to them.
void LevelEditScreen::Build(MainSceneBuild& b) {
  root = &b.editorRoot->gameObject();
  Goals(b);
  Editor(b);
  Composing(b);
  Solutions(b);
}

// Done apart from Build, and kept in a handle, because the menus between roads may be composed
// after this screen.
void LevelEditScreen::Connect(MainSceneBuild& b) { menu = b.menu; }

void LevelEditScreen::Show() {
  // PlayRoad runs only when the player comes from the menus; it swaps them for the editing
  // controls and brings the solutions menu up to date before the root is shown.
  if (LevelMenu* m = menu.Get(); m && m->InMenus()) m->PlayRoad();
  SetRootShown(true);
}

}  // namespace voltrix::screens
