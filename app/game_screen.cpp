#include "app/game_screen.h"

#include <algorithm>
#include <cmath>

#include "app/game_widgets.h"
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
#include "platform/util/number_text.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/vertical_layout.h"
#include "presentation/cam_follow.h"
#include "presentation/framing_camera.h"
#include "presentation/level_select.h"
#include "presentation/menu_slide.h"
#include "presentation/pulse_ui.h"
#include "presentation/scan_effect.h"
#include "presentation/select_vehicle.h"
#include "programs/car_code.h"
#include "programs/program_line.h"
#include "programs/program_setup.h"
#include "programs/solution_selection.h"
#include "runs/awards_display.h"
#include "runs/game_tracker.h"
#include "runs/level_pack_lock.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix::app {

namespace {

// The run tracker's settings in the level screen: how long a car may stand still in all before
// the run fails, and how long the failure banner stays before the road is rebuilt for editing
// (seconds of game time).
constexpr float kStillFailTime = 5.0f;
constexpr float kFailedMessageTime = 2.0f;
// The run camera: where it follows the car from (world units), how it looks, and how long its
// glides between the follow pose and the level's framing take (seconds of game time).
constexpr glm::vec3 kFollowOffset{0.0f, 9.0f, -15.0f};
constexpr float kFollowPitch = 28.0f;
constexpr float kFollowFieldOfView = 55.0f;
constexpr float kGlideTime = 0.6f;
// Panels slide in and out over this long (seconds of game time).
constexpr float kSlideTime = 0.3f;

// The palette of the interface.
constexpr glm::vec4 kPanel{0.07f, 0.09f, 0.13f, 0.86f};
constexpr glm::vec4 kPanelLight{0.16f, 0.19f, 0.26f, 0.95f};
constexpr glm::vec4 kButton{0.22f, 0.26f, 0.35f, 1.0f};
constexpr glm::vec4 kWhite{0.95f, 0.96f, 0.98f, 1.0f};
constexpr glm::vec4 kMuted{0.65f, 0.7f, 0.78f, 1.0f};
constexpr glm::vec4 kAccent{0.35f, 0.85f, 1.0f, 1.0f};
constexpr glm::vec4 kGo{0.2f, 0.72f, 0.36f, 1.0f};
constexpr glm::vec4 kStop{0.85f, 0.25f, 0.22f, 1.0f};
constexpr glm::vec4 kGold{1.0f, 0.82f, 0.22f, 1.0f};
// Goal lines and award icons not yet earned (an earned line is white, an earned icon gold).
constexpr glm::vec4 kNoAwardText{0.55f, 0.58f, 0.64f, 1.0f};
constexpr glm::vec4 kNoAward{0.24f, 0.26f, 0.32f, 0.9f};
constexpr glm::vec4 kGlow{1.0f, 0.9f, 0.55f, 1.0f};
// The award pulses: how long (seconds of game time) and how much larger they end.
constexpr float kAwardPulseTime = 0.6f;
constexpr float kAwardPulseScale = 0.8f;
// A pack's padlock: shake amplitude (canvas units) and speed (cycles per real second); the
// cover's slide time (seconds) and its speed along the slide (canvas units per second).
constexpr float kLockShake = 3.0f;
constexpr float kLockShakeSpeed = 7.0f;
constexpr float kLockFallTime = 0.6f;
// Volumes of the menus' sounds.
constexpr float kScanVolume = 0.5f;
constexpr float kMenuSoundVolume = 0.8f;

void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}

// The level screen's own labels: the road's name, the stored records, the program's length.
class ScreenLabels final : public Component {
 public:
  VOLTRIX_COMPONENT(ScreenLabels)
  Handle<TrackBuilder> trackBuilder;
  Handle<CarCode> runner;
  Handle<Text> roadTitle, bestLine, commandCount;
  Handle<GameObject> emptyHint;
  /// Names the vehicle the last unlock announced.
  Handle<Text> unlockText;
  Handle<VehicleController2> catalogue;

  void Update() override {
    const TrackBuilder* builder = trackBuilder.Get();
    const CarCode* code = runner.Get();
    if (!builder || !code) return;
    const Road* road = builder->SelectedRoad();
    if (Text* title = roadTitle.Get())
      title->text = road ? std::to_string(builder->selectedRoad + 1) + ". " + road->name : std::string();
    if (Text* best = bestLine.Get(); best && road) {
      const float time = Prefs().GetFloat(road->name + "Time");
      const std::string shown = FormatTime(time);
      best->text = shown == "0.00s" ? "Best: -"
                                    : "Best: " + shown + "   least commands " +
                                          std::to_string(Prefs().GetInt(road->name + "Commands"));
    }
    if (Text* count = commandCount.Get())
      count->text = std::to_string(code->carCode.size()) + (code->carCode.size() == 1 ? " command" : " commands");
    SetShown(emptyHint, code->carCode.empty());
    if (Text* unlocked = unlockText.Get()) {
      const VehicleController2* cars = catalogue.Get();
      const int vehicle = Prefs().GetInt("LastUnlockedVehicle");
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

// Makes interface objects: every element's pivot is its lower-left corner, so a local position
// is the offset of that corner from the parent's.
class Ui {
 public:
  GameObject* Panel(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size) {
    GameObject* o = GameObject::Create(name, parent);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->pivot = {0.0f, 0.0f};
    rect->sizeDelta = size;
    o->transform().SetLocalPosition({at, 0.0f});
    return o;
  }
  GameObject* Box(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
                  glm::vec4 colour, float rounding = 6.0f) {
    GameObject* o = Panel(name, parent, at, size);
    o->AddComponent<UiImage>()->color = colour;
    o->AddComponent<WidgetStyle>()->rounding = rounding;
    return o;
  }
  Text* Label(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
              const std::string& text, int fontSize = 16, glm::vec4 colour = kWhite,
              glm::vec2 align = {0.0f, 0.5f}) {
    GameObject* o = Panel(name, parent, at, size);
    Text* label = o->AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = colour;
    o->AddComponent<TextAlign>()->align = align;
    return label;
  }
  UiImage* Symbol(const std::string& name, Transform* parent, glm::vec2 at, float size,
                  const std::string& sprite, glm::vec4 colour = kWhite) {
    GameObject* o = Panel(name, parent, at, {size, size});
    UiImage* image = o->AddComponent<UiImage>();
    image->sprite = sprite;
    image->color = colour;
    return image;
  }
  Button* Action(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
                 const std::string& caption, glm::vec4 colour = kButton, int fontSize = 16) {
    GameObject* o = Box(name, parent, at, size, colour);
    if (!caption.empty()) Label(name + "Caption", &o->transform(), {0, 0}, size, caption, fontSize, kWhite, {0.5f, 0.5f});
    return o->AddComponent<Button>();
  }
  // A soft glow centred on `centre`, hidden until a pulse shows it; it grows about its middle.
  UiImage* Glow(const std::string& name, Transform* parent, glm::vec2 centre, float size) {
    GameObject* o = GameObject::Create(name, parent);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->pivot = {0.5f, 0.5f};
    rect->sizeDelta = {size, size};
    o->transform().SetLocalPosition({centre, 0.0f});
    UiImage* image = o->AddComponent<UiImage>();
    image->sprite = "icon_glow";
    image->color = kGlow;
    o->SetActive(false);
    return image;
  }
  // A pulse of `glow` carried by `owner` (which stays shown).
  PulseUI* Pulse(GameObject& owner, UiImage* glow, float time, float scale) {
    PulseUI* pulse = owner.AddComponent<PulseUI>();
    pulse->pulseImage = glow;
    pulse->imageTransform = glow->gameObject().GetComponent<RectTransform>();
    pulse->animTime = time;
    pulse->imageScale = scale;
    return pulse;
  }
  MenuSlide* Slide(GameObject& panel, glm::vec3 amount, bool startOpen) {
    MenuSlide* slide = panel.AddComponent<MenuSlide>();
    slide->menu = panel.GetComponent<RectTransform>();
    slide->slideAmount = amount;
    slide->slideTime = kSlideTime;
    slide->startOpen = startOpen;
    return slide;
  }
};

// Everything the composition sets up, kept together while it is wired.
class Composer {
 public:
  explicit Composer(const GameContent& content) : content(content) {}

  GameScreen Compose() {
    // Moving and special parts get their behaviours as the level screen is composed.
    RegisterMechanismParts();
    screen.level = ComposeLevelScreen(content);
    LevelCameras();
    Runner();
    Canvas();
    Goals();
    Editor();
    Composing();
    Solutions();
    Running();
    Result();
    Menus();
    return screen;
  }

 private:
  void LevelCameras() {
    // The framing camera stands for the level's overview pose; the run camera draws.
    Camera* framing = screen.level.camera->thisCam.Get();
    framing->SetEnabled(false);
    levelCam = framing;
    GameObject* cameraObject = GameObject::Create("RunCamera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform().SetRotation(QuatFromEuler({kFollowPitch, 0.0f, 0.0f}));
    Camera* drawn = cameraObject->AddComponent<Camera>();
    drawn->fieldOfView = kFollowFieldOfView;
    drawn->farClipPlane = framing->farClipPlane;
    drawn->fogStart = framing->fogStart;
    drawn->fogEnd = framing->fogEnd;
    drawn->clearColor = framing->clearColor;
    CamFollow* follow = cameraObject->AddComponent<CamFollow>();
    follow->camTransform = cameraObject;
    follow->thisCam = drawn;
    follow->offset = kFollowOffset;
    follow->moveToTime = kGlideTime;
    screen.runCamera = follow;
    // The follow rotation is the one the camera has when it starts. Until the first road is
    // framed the camera stands the framing's starting distance back from the start of the
    // roads, which shows nothing close up.
    cameraObject->transform().SetPosition(-CamMoveToFit::kStartDistance * framing->transform().Forward());
  }

  void Runner() {
    runnerObject = GameObject::Create("CarCode");
    runnerObject->tag = "CarCode";
    runnerObject->SetActive(false);
    code = runnerObject->AddComponent<CarCode>();
    ApplyProgramContent(*code, content.programs);
    screen.runner = code;
    screen.creator = GameObject::Create("SceneCreator")->AddComponent<SceneCreator>();
    screen.templateCar = BuildVehicleTemplate(content.vehicles, nullptr, RunnerLamps(*code));
    catalogue = screen.templateCar->GetComponent<VehicleController2>();
    catalogue->selectedVehicle = StartingVehicle(content);

    GameTracker* tracker = GameObject::Create("GameTracker")->AddComponent<GameTracker>();
    tracker->carCode = code;
    tracker->trackBuilder = screen.level.builder;
    tracker->sceneCreator = screen.creator;
    tracker->stillFailTime = kStillFailTime;
    tracker->failedMessageTime = kFailedMessageTime;
    tracker->vehicleController = catalogue;
    tracker->camFollow = screen.runCamera;
    tracker->finishZoneColors = {{0.9f, 0.2f, 0.2f, 0.5f}, {0.9f, 0.5f, 0.2f, 0.5f}, {0.9f, 0.8f, 0.2f, 0.5f},
                                 {0.6f, 0.9f, 0.2f, 0.5f}, {0.2f, 0.9f, 0.3f, 0.5f}, {0.3f, 0.6f, 0.9f, 0.5f}};
    if (const auto zone = screen.level.materials.find("zone"); zone != screen.level.materials.end())
      tracker->finishZoneMat = zone->second;
    for (const Handle<LevelPack>& each : screen.level.builder->levelPacks)
      if (each && each->vehicleReward != -1) tracker->packUnlocks.push_back(each);
    // The award dings and the win and new-car clips; the content ships no sounds of its own.
    tracker->completeSound = GameObject::Create("AwardDing", &tracker->transform())->AddComponent<AudioSource>();
    tracker->winLoseSounds = GameObject::Create("WinSounds", &tracker->transform())->AddComponent<AudioSource>();
    tracker->UseDefaultSounds();
    screen.tracker = tracker;
    // Each road builds up to the sound of the scanner.
    if (ScanEffect* scanner = screen.level.scanner) {
      AudioSource* sweep = scanner->gameObject().AddComponent<AudioSource>();
      sweep->clip = SynthScanSweep();
      sweep->SetVolume(kScanVolume);
      scanner->soundSource = sweep;
    }

    SelectVehicle* selector = GameObject::Create("SelectVehicle")->AddComponent<SelectVehicle>();
    selector->controller = catalogue;
    selector->carCode = code;
    selector->selectCam = screen.runCamera;
    selector->currentVehicle = catalogue->selectedVehicle;
    screen.selector = selector;
    code->loadedVehicle = catalogue->selectedVehicle;

    code->sceneCreator = screen.creator;
    code->gameTracker = tracker;
    code->vehicle = screen.templateCar;
    // Its engine and tyres fall silent when a run ends and the runner is switched off.
    ListenToRunner(*screen.templateCar, *code);
    code->camFollow = screen.runCamera;
    code->trackBuilder = screen.level.builder;
    code->levelCam = levelCam;
    code->vehicleSelector = selector;
    // The parts that step with the run register with the runner; every car gets what the
    // content gives all cars.
    LinkPartsToRunner(screen.level, *runnerObject);
    DecorateCarTemplate(*screen.templateCar, {&content, &screen.level});
    panels = GameObject::Create("EditorPanels")->AddComponent<EditorPanels>();
    panels->runner = code;

    // A downward cone floating over the level's target while the player edits.
    GameObject* arrow = GameObject::Create("TargetArrow");
    GameObject* cone = GameObject::Create("Cone", &arrow->transform());
    cone->transform().SetLocalEulerAngles({180.0f, 0.0f, 0.0f});
    cone->AddComponent<MeshFilter>(std::make_shared<const Mesh>(ConeMesh(1.2f, 2.5f, 16)));
    MaterialPtr arrowMat = Material::Create("unlit", kGold);
    cone->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{arrowMat});
    cone->tag = "NoScan";
    arrow->SetActive(false);
    code->targetArrow = arrow;
  }

  // A holder of the reference size at one corner, side or the middle of `parent`; one per
  // parent and anchor, in the order first asked for.
  Transform* Pinned(Transform* parent, glm::vec2 anchor) {
    for (const auto& [key, holder] : holders)
      if (key.first == parent && key.second == anchor) return holder;
    GameObject* o = ui.Panel("Pinned", parent, {0, 0}, {kCanvasWidth, kCanvasHeight});
    o->AddComponent<CanvasHolder>()->anchor = anchor;
    holders.push_back({{parent, anchor}, &o->transform()});
    return &o->transform();
  }

  void Canvas() {
    GameObject* canvasObject = ui.Panel("Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
    screen.canvas = canvasObject->GetComponent<RectTransform>();
    root = &canvasObject->transform();
    // The level screen's editing controls, which make way for the menus.
    GameObject* editing = ui.Panel("LevelScreen", root, {0, 0}, {kCanvasWidth, kCanvasHeight});
    editing->AddComponent<CanvasHolder>()->fill = true;
    editorRoot = &editing->transform();
  }

  // Top left: the road's name and its goals; it slides up out of the way during a run.
  void Goals() {
    GameObject* panel = ui.Box("GoalsPanel", Pinned(editorRoot, {0, 1}), {12, 602}, {430, 106}, kPanel, 10);
    code->goalSlide = ui.Slide(*panel, {0, 140, 0}, true);
    Transform* p = &panel->transform();
    roadTitle = ui.Label("RoadTitle", p, {14, 72}, {400, 28}, "", 22, kWhite);
    TrackBuilder* builder = screen.level.builder;
    builder->levelGoal = ui.Label("LevelGoal", p, {14, 48}, {400, 22}, "", 16, kAccent);
    ui.Label("TimeGoalCaption", p, {14, 26}, {110, 20}, "Time goal", 15, kMuted);
    builder->timeGoal = ui.Label("TimeGoal", p, {124, 26}, {80, 20}, "", 15, kGold);
    ui.Label("CommandGoalCaption", p, {214, 26}, {140, 20}, "Command goal", 15, kMuted);
    builder->commandGoal = ui.Label("CommandGoal", p, {344, 26}, {60, 20}, "", 15, kGold);
    bestLine = ui.Label("BestLine", p, {14, 5}, {400, 20}, "", 14, kMuted);
  }

  // Left: the program list with its clear control; it slides out to the left during a run.
  void Editor() {
    GameObject* panel = ui.Box("ProgramPanel", Pinned(editorRoot, {0, 1}), {12, 156}, {300, 436}, kPanel, 10);
    code->menuSlide = ui.Slide(*panel, {-330, 0, 0}, true);
    Transform* p = &panel->transform();
    ui.Label("ProgramTitle", p, {14, 400}, {180, 28}, "PROGRAM", 20, kWhite);
    commandCount = ui.Label("CommandCount", p, {120, 400}, {90, 28}, "", 15, kMuted);
    Button* clear = ui.Action("ClearButton", p, {216, 402}, {70, 26}, "Clear", kButton, 14);
    clear->onClick.AddListener(code, &CarCode::ClearProgram);

    GameObject* view = ui.Panel("ProgramScroll", p, {8, 8}, {284, 388});
    ScrollRect* scroll = view->AddComponent<ScrollRect>();
    GameObject* list = GameObject::Create("ProgramList", &view->transform());
    RectTransform* listRect = list->AddComponent<RectTransform>();
    listRect->anchorMin = listRect->anchorMax = {0.0f, 1.0f};
    listRect->pivot = {0.0f, 1.0f};
    listRect->sizeDelta = {284, 388};
    listRect->SetAnchoredPosition({0, 0});
    scroll->content = listRect;
    code->listRect = scroll;
    code->programListRect = listRect;
    VerticalLayoutGroup* layout = list->AddComponent<VerticalLayoutGroup>();
    layout->spacing = 4.0f;
    code->programListGroup = layout;
    view->AddComponent<ListHeightFit>()->runner = code;
    emptyHint = ui.Label("EmptyHint", &view->transform(), {10, 300}, {264, 60},
                         "Pick a command below and press Add", 15, kMuted, {0.5f, 0.5f});
    CommandLine(*list);
  }

  // The template of a command line: tap it to edit its command, arrows to move it.
  void CommandLine(GameObject& list) {
    GameObject* line = ui.Box("CommandLine", &list.transform(), {0, 0}, {284, 46}, kPanelLight, 6);
    Transform* l = &line->transform();
    ProgramLine* programLine = line->AddComponent<ProgramLine>();
    programLine->codeScript = code;
    programLine->numberText = ui.Label("LineNumber", l, {6, 0}, {30, 46}, "", 15, kMuted);
    GameObject* badge = ui.Box("LineType", l, {36, 7}, {32, 32}, kButton, 6);
    programLine->typeButton = badge->GetComponent<UiImage>();
    programLine->typeSymbol = ui.Symbol("LineSymbol", &badge->transform(), {4, 4}, 24, "");
    programLine->typeText = ui.Label("LineName", l, {76, 0}, {80, 46}, "", 16, kWhite);
    Handle<GameObject>* bars[] = {&programLine->strength1, &programLine->strength2, &programLine->strength3};
    for (int i = 0; i < 3; ++i)
      *bars[i] = ui.Box("LineBar" + std::to_string(i + 1), l, {150.0f + 9.0f * static_cast<float>(i), 12.0f},
                        {6, 10.0f + 6.0f * static_cast<float>(i)}, kAccent, 1);
    programLine->timeText = ui.Label("LineTime", l, {182, 0}, {52, 46}, "", 16, kWhite);
    Button* tap = line->AddComponent<Button>();
    tap->onClick.AddListener(programLine, &ProgramLine::EditSettings);
    tap->onClick.AddListener(panels, &EditorPanels::ShowEdit);
    Button* up = ui.Action("MoveUp", l, {236, 24}, {42, 20}, "");
    ui.Symbol("MoveUpSymbol", &up->transform(), {13, 2}, 16, "icon_up");
    up->onClick.AddBoundListener(programLine, [](ProgramLine& each) { each.ChangeOrder(-1); });
    Button* down = ui.Action("MoveDown", l, {236, 2}, {42, 20}, "");
    ui.Symbol("MoveDownSymbol", &down->transform(), {13, 2}, 16, "icon_down");
    down->onClick.AddBoundListener(programLine, [](ProgramLine& each) { each.ChangeOrder(1); });
    line->SetActive(false);
    code->listTemplate = line;
  }

  // Bottom: the command being composed. The type buttons and the type display serve both the
  // adding panel and the editing panel.
  void Composing() {
    GameObject* composer = ui.Box("Composer", Pinned(editorRoot, {0.5f, 0}), {324, 12}, {772, 132}, kPanel, 10);
    Transform* c = &composer->transform();
    GameObject* highlight = ui.Panel("TypeHighlight", c, {0, 0}, {132, 44});
    highlight->AddComponent<WidgetStyle>()->outline = kWhite;
    highlight->GetComponent<WidgetStyle>()->outlineWidth = 3.0f;
    highlight->GetComponent<WidgetStyle>()->rounding = 8.0f;
    for (std::size_t i = 0; i < code->programTypes.size(); ++i) {
      const ProgramTypes& type = code->programTypes[i];
      Button* b = ui.Action("Type" + type.name, c, {10.0f + 136.0f * static_cast<float>(i), 78}, {132, 44}, "",
                            type.displayColor);
      ui.Symbol("TypeSymbol", &b->transform(), {8, 8}, 28, type.symbol);
      ui.Label("TypeName", &b->transform(), {40, 0}, {90, 44}, type.name, 17, kWhite);
      const int index = static_cast<int>(i);
      b->onClick.AddBoundListener(code, [index](CarCode& runner) { runner.ChangeType(index); });
      code->commandButtons.push_back(&b->gameObject());
    }
    // Drawn over the buttons.
    highlight->transform().SetAsLastSibling();
    code->commandHighlight = highlight;

    GameObject* display = ui.Box("TypeDisplay", c, {10, 12}, {150, 56}, kButton, 8);
    code->typeButton = display->GetComponent<UiImage>();
    code->typeSymbol = ui.Symbol("TypeDisplaySymbol", &display->transform(), {10, 12}, 32, "");
    code->typeText = ui.Label("TypeDisplayName", &display->transform(), {48, 0}, {100, 56}, "", 18, kWhite);

    panels->composer = composer;
    GameObject* add = ui.Panel("AddPanel", c, {166, 6}, {600, 66});
    GameObject* edit = ui.Panel("EditPanel", c, {166, 6}, {600, 66});
    code->addProgram = add;
    code->editProgram = edit;
    ComposeRow(*add, code->strength1, code->strength2, code->strength3, code->timeText, code->newTimeSlider);
    ComposeRow(*edit, code->strength4, code->strength5, code->strength6, code->timeText2, code->editTimeSlider);
    Button* addButton = ui.Action("AddButton", &add->transform(), {470, 6}, {126, 54}, "Add", kGo, 20);
    addButton->onClick.AddListener(code, &CarCode::AddProgram);

    Transform* e = &edit->transform();
    Button* confirm = ui.Action("ConfirmButton", e, {470, 6}, {126, 26}, "Save", kGo, 15);
    confirm->onClick.AddListener(code, &CarCode::AddProgram);
    confirm->onClick.AddListener(panels, &EditorPanels::ShowAdd);
    Button* remove = ui.Action("DeleteButton", e, {470, 34}, {60, 26}, "Delete", kStop, 14);
    remove->onClick.AddListener(code, &CarCode::DeleteCode);
    remove->onClick.AddListener(panels, &EditorPanels::ShowAdd);
    Button* close = ui.Action("CloseEditButton", e, {536, 34}, {60, 26}, "Close", kButton, 14);
    close->onClick.AddListener(code, &CarCode::CloseEdit);
    close->onClick.AddListener(panels, &EditorPanels::ShowAdd);
    edit->SetActive(false);

    // Right of the composer: play.
    Button* play = ui.Action("PlayButton", Pinned(editorRoot, {1, 0}), {1108, 12}, {160, 132}, "", kGo, 26);
    ui.Symbol("PlaySymbol", &play->transform(), {56, 52}, 48, "icon_play");
    ui.Label("PlayCaption", &play->transform(), {0, 12}, {160, 36}, "PLAY", 24, kWhite, {0.5f, 0.5f});
    play->onClick.AddListener(code, &CarCode::StartProgram);
    panels->playButton = &play->gameObject();
    // Top right: to the level selection.
    roadsButton = ui.Action("RoadsButton", Pinned(editorRoot, {1, 1}), {1108, 652}, {160, 56}, "Roads", kButton, 20);
    panels->roadsButton = &roadsButton->gameObject();

    GameObject* warning = ui.Box("EmptyProgramWarning", Pinned(root, {0.5f, 0.5f}), {440, 330}, {400, 70}, kStop, 10);
    ui.Label("WarningText", &warning->transform(), {0, 0}, {400, 70}, "Add a command to your program first", 18,
             kWhite, {0.5f, 0.5f});
    warning->SetActive(false);
    code->warningMessage = warning;
  }

  // One panel's strength, time and slider controls.
  void ComposeRow(GameObject& panel, Handle<GameObject>& bar1, Handle<GameObject>& bar2, Handle<GameObject>& bar3,
                  Handle<Text>& timeLabel, Handle<Slider>& slider) {
    Transform* p = &panel.transform();
    Button* strength = ui.Action("StrengthButton", p, {0, 6}, {110, 54}, "", kButton);
    ui.Label("StrengthCaption", &strength->transform(), {8, 0}, {60, 54}, "Strength", 14, kMuted);
    Handle<GameObject>* bars[] = {&bar1, &bar2, &bar3};
    for (int i = 0; i < 3; ++i)
      *bars[i] = ui.Box("Bar" + std::to_string(i + 1), &strength->transform(),
                        {72.0f + 11.0f * static_cast<float>(i), 14.0f}, {8, 10.0f + 9.0f * static_cast<float>(i)},
                        kAccent, 1);
    strength->onClick.AddListener(code, &CarCode::ChangeStrength);

    Button* less = ui.Action("TimeDown", p, {118, 6}, {40, 54}, "-", kButton, 24);
    less->onClick.AddBoundListener(code, [](CarCode& runner) { runner.ChangeTime(-1); });
    timeLabel = ui.Label("TimeText", p, {160, 6}, {70, 54}, "", 22, kWhite, {0.5f, 0.5f});
    Button* more = ui.Action("TimeUp", p, {232, 6}, {40, 54}, "+", kButton, 24);
    more->onClick.AddBoundListener(code, [](CarCode& runner) { runner.ChangeTime(1); });

    ui.Label("SliderCaption", p, {282, 38}, {180, 20}, "Time (drag)", 13, kMuted);
    GameObject* sliderObject = ui.Panel("TimeSlider", p, {282, 10}, {180, 28});
    Slider* s = sliderObject->AddComponent<Slider>();
    // The sliders carry time × maxTime; whole numbers give steps of a tenth of a second.
    s->SetWholeNumbers(true);
    s->SetRange(code->maxTime * 0.1f, code->maxTime * code->maxTime);
    s->onValueChanged.AddBoundListener(code, [h = Handle<Slider>(s)](CarCode& runner, float) {
      if (Slider* moved = h.Get()) runner.SetTime(*moved);
    });
    slider = s;
  }

  // Right: the saved solutions of the road, when it has any.
  void Solutions() {
    // The holder hides the menu while a run plays, without disturbing the menu's own slides.
    GameObject* holder = ui.Panel("SolutionsHolder", editorRoot, {0, 0}, {kCanvasWidth, kCanvasHeight});
    holder->AddComponent<CanvasHolder>()->anchor = {1.0f, 0.5f};
    panels->solutionsHolder = holder;
    GameObject* menu = ui.Box("SolutionsMenu", &holder->transform(), {1060, 230}, {208, 300}, kPanel, 10);
    code->solutionsMenu = ui.Slide(*menu, {240, 0, 0}, true);
    Transform* m = &menu->transform();
    ui.Label("SolutionsTitle", m, {12, 268}, {190, 26}, "Saved solutions", 16, kWhite);
    GameObject* tiles = ui.Panel("SolutionTiles", m, {6, 6}, {196, 258});
    VerticalLayoutGroup* layout = tiles->AddComponent<VerticalLayoutGroup>();
    layout->spacing = 4.0f;
    GameObject* tile = ui.Box("SolutionTile", &tiles->transform(), {0, 0}, {196, 48}, kPanelLight, 6);
    Transform* t = &tile->transform();
    SolutionSelection* selection = tile->AddComponent<SolutionSelection>();
    selection->vehicle = ui.Label("TileVehicle", t, {8, 24}, {180, 22}, "", 14, kWhite);
    selection->commands = ui.Label("TileCommands", t, {8, 2}, {100, 22}, "", 13, kMuted);
    selection->time = ui.Label("TileTime", t, {110, 2}, {80, 22}, "", 13, kGold);
    selection->tile = tile->GetComponent<UiImage>();
    selection->sameCar = kPanelLight;
    selection->wrongCar = {0.45f, 0.2f, 0.2f, 0.95f};
    tile->AddComponent<Button>()->onClick.AddListener(selection, &SolutionSelection::Choose);
    tile->SetActive(false);
    code->solutionTile = tile;
    menu->SetActive(false);

    GameObject* warning = ui.Box("SolutionWarning", Pinned(root, {0.5f, 0.5f}), {420, 300}, {440, 120}, kPanelLight, 10);
    ui.Label("SolutionWarningText", &warning->transform(), {0, 56}, {440, 56},
             "This solution was made with another car", 17, kWhite, {0.5f, 0.5f});
    Button* load = ui.Action("LoadAnywayButton", &warning->transform(), {40, 14}, {170, 40}, "Load anyway", kGo);
    load->onClick.AddListener(code, &CarCode::SolutionWarningLoad);
    load->onClick.AddBoundListener(code, [](CarCode& runner) { SetShown(runner.solutionWarning, false); });
    Button* cancel = ui.Action("CancelLoadButton", &warning->transform(), {230, 14}, {170, 40}, "Cancel");
    cancel->onClick.AddBoundListener(code, [](CarCode& runner) { SetShown(runner.solutionWarning, false); });
    warning->SetActive(false);
    code->solutionWarning = warning;
  }

  // During a run: the clock, the goal count and hold count-down, the current command, stop and
  // speed, and the failure banner.
  void Running() {
    GameObject* running = ui.Panel("RunningButtons", root, {0, 0}, {kCanvasWidth, kCanvasHeight});
    running->AddComponent<CanvasHolder>()->fill = true;
    Transform* r = &running->transform();
    code->runningButtons = running;
    screen.tracker->runningUI = running;

    GameObject* clock = ui.Box("ClockPanel", Pinned(r, {0.5f, 1}), {540, 640}, {200, 66}, kPanel, 10);
    screen.tracker->timeDisplay = ui.Label("TimeDisplay", &clock->transform(), {0, 18}, {200, 46}, "0.00s", 32,
                                           kWhite, {0.5f, 0.5f});
    screen.tracker->wheelsInBox = ui.Label("WheelsInBox", &clock->transform(), {0, 2}, {200, 20}, "", 14, kMuted,
                                           {0.5f, 0.5f});
    screen.tracker->countDown = ui.Label("CountDown", Pinned(r, {0.5f, 0.5f}), {540, 520}, {200, 90}, "", 64, kGold, {0.5f, 0.5f});

    GameObject* current = ui.Box("CurrentCommand", Pinned(r, {0.5f, 0}), {390, 12}, {500, 84}, kPanel, 10);
    Transform* c = &current->transform();
    GameObject* badge = ui.Box("CurrentColor", c, {12, 16}, {52, 52}, kButton, 8);
    code->currentCommandColor = badge->GetComponent<UiImage>();
    code->currentCommandSymbol = ui.Symbol("CurrentSymbol", &badge->transform(), {8, 8}, 36, "");
    code->currentCommandNumber = ui.Label("CurrentNumber", c, {74, 42}, {40, 30}, "", 20, kMuted);
    code->currentCommandTitle = ui.Label("CurrentTitle", c, {114, 42}, {300, 30}, "", 22, kWhite);
    GameObject* sliderObject = ui.Panel("CurrentSlider", c, {74, 12}, {410, 24});
    Slider* remaining = sliderObject->AddComponent<Slider>();
    remaining->interactable = false;
    remaining->SetValueWithoutNotify(1.0f);
    code->currentCommandSlider = remaining;

    Button* stop = ui.Action("StopButton", Pinned(r, {1, 0}), {1108, 12}, {160, 84}, "", kStop);
    ui.Symbol("StopSymbol", &stop->transform(), {20, 22}, 40, "icon_stop");
    ui.Label("StopCaption", &stop->transform(), {64, 0}, {90, 84}, "STOP", 24, kWhite);
    stop->onClick.AddListener(code, &CarCode::StopProgram);
    // On the canvas, which stays shown when the run's controls go at the end of a run.
    controls = root->gameObject().AddComponent<RunControls>();
    controls->runner = code;
    controls->tracker = screen.tracker;
    Button* speed = ui.Action("SpeedButton", Pinned(r, {1, 0}), {1108, 104}, {160, 44}, "", kButton);
    controls->speedLabel = ui.Label("SpeedCaption", &speed->transform(), {0, 0}, {160, 44}, "Speed x1", 17, kWhite,
                                    {0.5f, 0.5f});
    speed->onClick.AddListener(controls, &RunControls::ChangeSpeed);
    running->SetActive(false);

    GameObject* failed = ui.Box("FailedMessage", Pinned(root, {0.5f, 0.5f}), {390, 420}, {500, 110}, kStop, 12);
    ui.Label("FailedTitle", &failed->transform(), {0, 54}, {500, 50}, "RUN FAILED", 30, kWhite, {0.5f, 0.5f});
    screen.tracker->failedReason = ui.Label("FailedReason", &failed->transform(), {0, 10}, {500, 40}, "", 20, kWhite,
                                            {0.5f, 0.5f});
    failed->SetActive(false);
    screen.tracker->failedMessage = failed;
  }

  // One goal of a road: its award icon and its line.
  void GoalRow(Transform* parent, const std::string& name, glm::vec2 at, float width, int fontSize,
               Handle<UiImage>& icon, Handle<Text>& line) {
    icon = ui.Symbol(name + "Icon", parent, at, 36, "icon_star", kNoAward);
    line = ui.Label(name + "Line", parent, at + glm::vec2(46, 0), {width, 36}, "", fontSize, kNoAwardText);
  }

  // The result screen: it rises from below the screen when the road is completed, and reveals
  // the awards the run earned one by one.
  void Result() {
    // Nearly opaque: the finish gate stands right behind it.
    GameObject* result = ui.Box("ResultScreen", Pinned(root, {0.5f, 0.5f}), {390, -470}, {500, 400},
                                {kPanel.r, kPanel.g, kPanel.b, 0.95f}, 14);
    GameTracker* tracker = screen.tracker;
    tracker->menuSlide = ui.Slide(*result, {0, 630, 0}, false);
    Transform* r = &result->transform();
    ui.Label("ResultHeading", r, {0, 352}, {500, 40}, "ROAD COMPLETE", 30, kGold, {0.5f, 0.5f});
    tracker->levelTitle = ui.Label("ResultRoad", r, {0, 322}, {500, 30}, "", 20, kWhite, {0.5f, 0.5f});
    Handle<Text>* lines[] = {&tracker->completeGoal, &tracker->timeGoal, &tracker->commandGoal};
    Handle<UiImage>* icons[] = {&tracker->award1, &tracker->award2, &tracker->award3};
    Handle<PulseUI>* pulses[] = {&tracker->pulseComplete, &tracker->pulseTime, &tracker->pulseCommands};
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i + 1);
      const glm::vec2 at{60.0f, 266.0f - 46.0f * static_cast<float>(i)};
      GoalRow(r, "ResultGoal" + n, at, 360, 18, *icons[i], *lines[i]);
      icons[i]->Get()->gameObject().name = "Award" + n;
      UiImage* glow = ui.Glow("AwardGlow" + n, r, at + glm::vec2(18, 18), 64);
      *pulses[i] = ui.Pulse(icons[i]->Get()->gameObject(), glow, kAwardPulseTime, kAwardPulseScale);
    }
    ui.Label("ResultTimeCaption", r, {60, 116}, {100, 30}, "Time", 18, kMuted);
    tracker->time = ui.Label("ResultTime", r, {170, 116}, {110, 30}, "", 22, kWhite);
    tracker->newTime = ui.Box("NewTime", r, {290, 118}, {150, 26}, kGold, 6);
    ui.Label("NewTimeText", &tracker->newTime->transform(), {0, 0}, {150, 26}, "New best time", 14,
             {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f});
    ui.Label("ResultCommandsCaption", r, {60, 82}, {110, 30}, "Commands", 18, kMuted);
    tracker->commands = ui.Label("ResultCommands", r, {170, 82}, {110, 30}, "", 22, kWhite);
    tracker->newCommands = ui.Box("NewCommands", r, {290, 84}, {150, 26}, kGold, 6);
    ui.Label("NewCommandsText", &tracker->newCommands->transform(), {0, 0}, {150, 26}, "New least", 14,
             {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f});
    tracker->newTime->SetActive(false);
    tracker->newCommands->SetActive(false);
    Button* retry = ui.Action("RetryButton", r, {24, 16}, {140, 48}, "Retry", kButton, 20);
    retry->onClick.AddListener(controls, &RunControls::Retry);
    Button* roads = ui.Action("ResultRoadsButton", r, {180, 16}, {140, 48}, "Roads", kButton, 20);
    roads->onClick.AddListener(controls, &RunControls::Menu);
    Button* next = ui.Action("NextButton", r, {336, 16}, {140, 48}, "Next road", kGo, 20);
    next->onClick.AddListener(controls, &RunControls::Next);
    tracker->nextButton = &next->gameObject();
    result->SetActive(false);

    // A newly unlocked vehicle drops in above the result screen until the player takes note.
    GameObject* unlock = ui.Box("UnlockDisplay", Pinned(root, {0.5f, 0.5f}), {415, 740}, {450, 84}, kGold, 12);
    tracker->unlockDisplay = ui.Slide(*unlock, {0, -205, 0}, false);
    Transform* u = &unlock->transform();
    ui.Symbol("UnlockStar", u, {14, 17}, 50, "icon_star", {0.1f, 0.1f, 0.1f, 1});
    unlockText = ui.Label("UnlockText", u, {74, 30}, {290, 44}, "New car unlocked", 19, {0.1f, 0.1f, 0.1f, 1});
    ui.Label("UnlockHint", u, {74, 8}, {290, 24}, "Choose it in the vehicle selection", 13, {0.2f, 0.2f, 0.2f, 1});
    Button* ok = ui.Action("UnlockOkButton", u, {370, 20}, {66, 44}, "OK", kPanel, 17);
    ok->onClick.AddBoundListener(tracker, [](GameTracker& t) {
      if (MenuSlide* slide = t.unlockDisplay.Get()) slide->SlideMenu(false);
    });
    unlock->SetActive(false);
  }

  // The menus between roads: the award total, the level selection and the pack choice, on the
  // left beside the road shown in the world.
  void Menus() {
    GameObject* menus = ui.Panel("Menus", root, {0, 0}, {kCanvasWidth, kCanvasHeight});
    // Hidden before anything is put in, so nothing under it starts before it is first shown.
    menus->SetActive(false);
    menus->AddComponent<CanvasHolder>()->fill = true;
    Transform* m = &menus->transform();
    menu = root->gameObject().AddComponent<LevelMenu>();
    menu->trackBuilder = screen.level.builder;
    menu->runner = code;
    menu->tracker = screen.tracker;
    menu->runCamera = screen.runCamera;
    menu->levelCam = levelCam;
    menu->selectVehicle = screen.selector;
    menu->menus = menus;
    menu->levelScreen = &editorRoot->gameObject();
    screen.menu = menu;
    controls->menu = menu;
    roadsButton->onClick.AddListener(menu, &LevelMenu::OpenRoads);
    AwardTotal(Pinned(m, {1, 1}));
    RoadChoice(Pinned(m, {0, 1}));
    PackChoice(Pinned(m, {0, 1}));

    ScreenLabels* shown = root->gameObject().AddComponent<ScreenLabels>();
    shown->trackBuilder = screen.level.builder;
    shown->runner = code;
    shown->roadTitle = roadTitle;
    shown->bestLine = bestLine;
    shown->commandCount = commandCount;
    shown->emptyHint = &emptyHint->gameObject();
    shown->unlockText = unlockText;
    shown->catalogue = catalogue;
  }

  // Top right: the player's award total, announced with a jingle and a glow when it has grown.
  void AwardTotal(Transform* parent) {
    GameObject* total = ui.Box("AwardsTotal", parent, {1108, 652}, {160, 56}, kPanel, 10);
    Transform* t = &total->transform();
    UiImage* star = ui.Symbol("AwardsStar", t, {10, 8}, 40, "icon_star", kGold);
    UiImage* glow = ui.Glow("AwardsGlow", t, {30, 28}, 72);
    AwardsDisplay* display = total->AddComponent<AwardsDisplay>();
    display->awardText = ui.Label("AwardsCount", t, {58, 0}, {94, 56}, "0", 26, kWhite);
    display->awardPulse = ui.Pulse(star->gameObject(), glow, 0.8f, 1.2f);
    AudioSource* jingle = total->AddComponent<AudioSource>();
    jingle->clip = SynthWinJingle();
    jingle->SetVolume(kMenuSoundVolume);
    display->jingleSource = jingle;
  }

  // The level selection: the road's name and place in its pack, the records, the goals with
  // their awards, the ring of roads, and the ways on.
  void RoadChoice(Transform* parent) {
    GameObject* panel = ui.Box("LevelSelectPanel", parent, {12, 12}, {300, 696}, kPanel, 10);
    Transform* p = &panel->transform();
    LevelSelect* select = panel->AddComponent<LevelSelect>();
    select->trackBuilder = screen.level.builder;
    select->carCode = code;
    select->selectVehicle = screen.selector;
    select->selectCam = screen.runCamera;
    select->targetCam = levelCam;
    select->levelViewCam = screen.level.camera;
    select->noAwardTextColor = kNoAwardText;
    select->noAwardColor = kNoAward;
    select->awardColor = kGold;
    ui.Label("LevelSelectHeading", p, {14, 652}, {272, 32}, "CHOOSE A ROAD", 15, kMuted);
    select->levelTitle = ui.Label("LevelTitle", p, {14, 612}, {272, 40}, "", 26, kWhite);
    Button* previous = ui.Action("PreviousRoad", p, {14, 556}, {52, 48}, "<", kButton, 24);
    previous->onClick.AddBoundListener(menu, [](LevelMenu& each) { each.StepRoad(-1); });
    menu->packLabel = ui.Label("PackLabel", p, {70, 556}, {160, 48}, "", 15, kMuted, {0.5f, 0.5f});
    Button* next = ui.Action("NextRoad", p, {234, 556}, {52, 48}, ">", kButton, 24);
    next->onClick.AddBoundListener(menu, [](LevelMenu& each) { each.StepRoad(1); });
    ui.Label("BestTimeCaption", p, {14, 508}, {150, 30}, "Best time", 17, kMuted);
    select->bestTime = ui.Label("BestTime", p, {164, 508}, {122, 30}, "", 19, kWhite, {1.0f, 0.5f});
    ui.Label("LeastCommandsCaption", p, {14, 474}, {150, 30}, "Least commands", 17, kMuted);
    select->leastCommands = ui.Label("LeastCommands", p, {164, 474}, {122, 30}, "", 19, kWhite, {1.0f, 0.5f});
    ui.Label("GoalsHeading", p, {14, 428}, {272, 28}, "GOALS", 15, kMuted);
    GoalRow(p, "SelectGoal1", {14, 384}, 226, 15, select->award1, select->completeGoal);
    GoalRow(p, "SelectGoal2", {14, 340}, 226, 15, select->award2, select->timeGoal);
    GoalRow(p, "SelectGoal3", {14, 296}, 226, 15, select->award3, select->commandGoal);
    select->completeGoal->text = "Complete the road";
    ui.Label("VehicleCaption", p, {14, 236}, {272, 26}, "CAR", 15, kMuted);
    menu->vehicleLabel = ui.Label("VehicleLine", p, {14, 200}, {272, 34}, "", 18, kWhite);
    menu->catalogue = catalogue;
    Button* play = ui.Action("PlayRoadButton", p, {14, 96}, {272, 64}, "Play this road", kGo, 22);
    play->onClick.AddListener(menu, &LevelMenu::PlayRoad);
    Button* packs = ui.Action("PacksButton", p, {14, 24}, {272, 52}, "Level packs", kButton, 18);
    packs->onClick.AddListener(menu, &LevelMenu::OpenPacks);
    screen.select = select;
    screen.tracker->levelSelect = select;
    menu->select = select;
    menu->roadChoice = panel;
  }

  // The pack choice: a button per pack, each under its padlock until the player's awards reach
  // the pack's requirement.
  void PackChoice(Transform* parent) {
    GameObject* panel = ui.Box("PackChoice", parent, {12, 12}, {300, 696}, kPanel, 10);
    Transform* p = &panel->transform();
    ui.Label("PackChoiceHeading", p, {14, 652}, {272, 32}, "LEVEL PACKS", 15, kMuted);
    const std::vector<Handle<LevelPack>>& packs = screen.level.builder->levelPacks;
    for (std::size_t i = 0; i < packs.size(); ++i) {
      if (!packs[i]) continue;
      PackButton(p, packs[i], static_cast<int>(i), {14.0f, 528.0f - 124.0f * static_cast<float>(i)});
    }
    Button* back = ui.Action("BackToRoads", p, {14, 24}, {272, 52}, "Back", kButton, 18);
    back->onClick.AddListener(menu, &LevelMenu::OpenRoads);
    panel->SetActive(false);
    menu->packChoice = panel;
  }

  void PackButton(Transform* parent, const Handle<LevelPack>& packHandle, int index, glm::vec2 at) {
    const LevelPack& pack = *packHandle.Get();
    const std::string n = std::to_string(index + 1);
    const glm::vec2 size{272, 112};
    Button* button = ui.Action("PackButton" + n, parent, at, size, "", kPanelLight);
    button->onClick.AddBoundListener(menu, [index](LevelMenu& each) { each.ChoosePack(index); });
    // The cover slides up out of the card and vanishes at its top edge.
    button->gameObject().AddComponent<ClipChildren>();
    WidgetStyle* card = button->gameObject().GetComponent<WidgetStyle>();
    card->outlineWidth = 3.0f;
    menu->packCards.resize(static_cast<std::size_t>(index) + 1);
    menu->packCards[static_cast<std::size_t>(index)] = card;
    Transform* b = &button->transform();
    ui.Label("PackName", b, {14, 68}, {244, 34}, pack.packName, 21, kWhite);
    ui.Label("PackRoads", b, {14, 44}, {244, 24}, std::to_string(pack.levels.size()) + " roads", 14, kMuted);
    GameObject* awards = ui.Panel("PackAwards", b, {14, 8}, {160, 32});
    ui.Symbol("PackAwardsStar", &awards->transform(), {0, 2}, 28, "icon_star", kGold);
    LevelPackLock* lock = button->gameObject().AddComponent<LevelPackLock>();
    lock->pack = packHandle;
    lock->awards = ui.Label("PackAwardsText", &awards->transform(), {36, 0}, {120, 32}, "", 18, kWhite);
    lock->packAwards = awards;
    awards->SetActive(false);

    GameObject* mask = ui.Box("PackLockMask", b, {0, 0}, size, {0.05f, 0.06f, 0.09f, 1.0f}, 6);
    Transform* k = &mask->transform();
    GameObject* padlock = ui.Panel("Padlock", k, {22, 28}, {56, 56});
    lock->lockImage = padlock;
    lock->startPos = padlock->transform().LocalPosition();
    lock->lockedImage = &ui.Symbol("PadlockClosed", &padlock->transform(), {0, 0}, 56, "icon_lock", kMuted)->gameObject();
    GameObject* open = &ui.Symbol("PadlockOpen", &padlock->transform(), {0, 0}, 56, "icon_unlock", kGold)->gameObject();
    open->SetActive(false);
    lock->unlockedImage = open;
    ui.Label("PackLockName", k, {96, 70}, {170, 30}, pack.packName, 17, kMuted);
    lock->unlockAwards = ui.Label("PackRequirement", k, {96, 36}, {170, 34}, "", 24, kWhite);
    ui.Label("PackLockHint", k, {96, 10}, {170, 24}, "awards to unlock", 13, kMuted);
    lock->lockMask = mask;
    lock->button = button;
    button->interactable = false;
    lock->shakeAmount = kLockShake;
    lock->shakeSpeed = kLockShakeSpeed;
    lock->fallTime = kLockFallTime;
    lock->fallAnim = {250.0f, 700.0f, 1400.0f};
    // The padlock rattles as it starts to shake.
    AudioSource* sound = button->gameObject().AddComponent<AudioSource>();
    sound->clip = SynthThump("padlock_rattle", 880.0f, 0.35f, 0.7f, 41 + index);
    sound->SetVolume(kMenuSoundVolume);
    lock->unlockSound = sound;
  }

  const GameContent& content;
  GameScreen screen;
  Ui ui;
  Transform* root = nullptr;
  Transform* editorRoot = nullptr;
  Button* roadsButton = nullptr;
  LevelMenu* menu = nullptr;
  std::vector<std::pair<std::pair<Transform*, glm::vec2>, Transform*>> holders;
  GameObject* runnerObject = nullptr;
  CarCode* code = nullptr;
  VehicleController2* catalogue = nullptr;
  Camera* levelCam = nullptr;
  RunControls* controls = nullptr;
  EditorPanels* panels = nullptr;
  Text* roadTitle = nullptr;
  Text* bestLine = nullptr;
  Text* commandCount = nullptr;
  Text* emptyHint = nullptr;
  Text* unlockText = nullptr;
};

}  // namespace

// --- Composition -----------------------------------------------------------------------------

GameScreen ComposeGameScreen(const GameContent& content) { return Composer(content).Compose(); }

void OpenGameScreen(GameScreen& screen) {
  // The runner's set-up loads the selected road's solutions and asks for a rebuild before the
  // builder's own start has restored the selection, so the selection is restored first, by
  // the builder's rule (its start then finds the same road).
  TrackBuilder& builder = *screen.level.builder;
  builder.selectedPack = Prefs().GetInt("LastPack");
  builder.selectedRoad = Prefs().GetInt("LastTrack");
  if (builder.selectedPack < 0 || builder.selectedPack >= static_cast<int>(builder.levelPacks.size())) {
    builder.selectedPack = 0;
    builder.selectedRoad = 0;
  }
  if (!builder.SelectedRoad()) builder.selectedRoad = 0;
  // The runner's set-up asks the builder for a rebuild first; the builder's own start then
  // builds the restored selection as a newly shown road, revealed and framed, last.
  screen.level.builder->gameObject().SetActive(true);
  screen.runner->gameObject().SetActive(true);
  // The level selection starts hidden; the result screen copies its lines from the first run on,
  // and a road's forced vehicle is the one that runs.
  screen.select->SetInfo();
  screen.menu->HideDisplayModel();
}

int StartingVehicle(const GameContent& content) {
  const int count = static_cast<int>(content.vehicles.vehicles.size());
  if (Prefs().HasKey("SelectedVehicle")) {
    const int stored = Prefs().GetInt("SelectedVehicle");
    if (stored >= 0 && stored < count) return stored;
  }
  for (const PackContent& pack : content.packs)
    for (const RoadContent& road : pack.roads)
      if (road.reference.vehicleIndex >= 0 && road.reference.vehicleIndex < count) return road.reference.vehicleIndex;
  return 0;
}

}  // namespace voltrix::app
