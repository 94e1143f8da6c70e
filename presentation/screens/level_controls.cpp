/*
 * Keeps the level screen in step with the runner and takes the player from road to road.
 * EditorPanels and ListHeightFit look at the runner each frame and correct what is shown. A change
 * of road follows a fixed path: LeaveRoad ends the run, the level selection or the builder swaps
 * the road, HideDisplayModel drops the model, and ArriveAtRoad loads the solutions and starts the
 * camera glide. The run's controls are made in two passes: ComposeRunControls builds them and
 * records them in the build, and ConnectRunControls later ties them to the result screen and the
 * menus.
 */
#include "presentation/screens/level_controls.h"

#include <algorithm>

#include <tuple>

#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/ui.h"
#include "presentation/screens/widgets.h"
#include "levels/progress_keys.h"
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/util/number_text.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/vertical_layout.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/level_pack_lock.h"
#include "runs/run_controls.h"
#include "services/ads.h"
#include "services/sharing_system.h"
#include "simulation/scene_creator.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::screens {

namespace {

// Seconds of real time the editing panels take to slide back in after a run stops (their slide
// time, with a frame to spare).
constexpr float kMenuSlideWait = 0.4f;

// A button of the result screen by its name.
Button* ResultButton(const GameTracker& tracker, const std::string& name) {
  // The search starts at the tracker's result menu. A missing menu, child or Button component
  // gives null, which the callers test before they wire anything.
  const MenuSlide* slide = tracker.menuSlide.Get();
  const Transform* found = slide ? slide->gameObject().transform().Find(name) : nullptr;
  return found ? found->gameObject().GetComponent<Button>() : nullptr;
}

}  // namespace

// --- EditorPanels ----------------------------------------------------------------------------

void EditorPanels::ShowEdit() {
  // Acts only once the runner is editing an existing line, so a tap must reach the line's
  // EditSettings before it reaches this.
  CarCode* code = runner.Get();
  if (!code || !code->editExisting) return;
  SetShown(code->addProgram, false);
  SetShown(code->editProgram, true);
}

// The mirror of ShowEdit: it refuses while editExisting is still set, so buttons that end an edit
// call the runner first and this second.
void EditorPanels::ShowAdd() {
  CarCode* code = runner.Get();
  if (!code || code->editExisting) return;
  SetShown(code->editProgram, false);
  SetShown(code->addProgram, true);
}

void EditorPanels::Update() {
  CarCode* code = runner.Get();
  if (!code) return;
  // A run counts from startingGame on, before playProgram is set, so the panels also stay away
  // while the run is starting.
  const bool editing = code->gameObject().ActiveInHierarchy() && !code->playProgram && !code->startingGame;
  // Neither panel is up after a run has hidden both. The one that comes back follows editExisting,
  // so an edit that is still open gets its own panel again.
  if (editing && !Shown(code->addProgram) && !Shown(code->editProgram)) {
    SetShown(code->editProgram, code->editExisting);
    SetShown(code->addProgram, !code->editExisting);
  }
  SetShown(composer, editing);
  SetShown(playButton, editing);
  SetShown(roadsButton, editing);
  // Entered only on the frame the holder comes back, so the menu is not slid in again on each
  // later frame.
  if (editing && solutionsHolder && !Shown(solutionsHolder)) {
    SetShown(solutionsHolder, true);
    // Solutions loaded while the holder was hidden could not slide their menu in then.
    MenuSlide* menu = code->solutionsMenu.Get();
    // Skipped when the menu object is already active or there is nothing to list.
    if (menu && !menu->gameObject().ActiveSelf() && !code->solutions.empty()) menu->SlideMenu(true);
  } else if (!editing) {
    SetShown(solutionsHolder, false);
  }
  // The warning is a toast: it goes after a while, whatever the player does.
  if (Shown(code->warningMessage)) {
    // Counted in unscaled time, so neither a pause nor a fast run changes how long the message
    // stays. With warningTime at 2.5 it goes on the first frame where the sum reaches 2.5.
    warningShown += Time::UnscaledDeltaTime();
    if (warningShown >= warningTime) SetShown(code->warningMessage, false);
  } else {
    // Resetting while the message is hidden gives the next warning its full time.
    warningShown = 0.0f;
  }
}

void EditorPanels::VisitFields(FieldVisitor& v) {
  Field(v, "runner", runner);
  Field(v, "composer", composer);
  Field(v, "playButton", playButton);
  Field(v, "roadsButton", roadsButton);
  Field(v, "solutionsHolder", solutionsHolder);
  Field(v, "warningTime", warningTime);
}

// --- ListHeightFit ---------------------------------------------------------------------------

void ListHeightFit::LateUpdate() {
  // Runs in LateUpdate, after the frame's Update calls, and leaves the list alone while the runner
  // has cantSwap set.
  const CarCode* code = runner.Get();
  if (!code || code->cantSwap) return;
  ScrollRect* scroll = code->listRect.Get();
  RectTransform* list = code->programListRect.Get();
  const VerticalLayoutGroup* layout = code->programListGroup.Get();
  const RectTransform* window = gameObject().GetComponent<RectTransform>();
  if (!scroll || !list || !layout || !window) return;
  // The list is at least as tall as its window. With a window of 388, a content height of 346
  // gives 388 and one of 496 gives 496, which leaves 108 to scroll.
  const float height = std::max(window->Size().y, layout->ContentHeight());
  if (list->sizeDelta.y != height) list->sizeDelta.y = height;
  glm::vec2 at = scroll->NormalizedPosition();
  // A position outside 0 to 1 is an overscroll: 1.04 becomes 1 and -0.1 becomes 0.
  at.y = std::clamp(at.y, 0.0f, 1.0f);
  scroll->SetNormalizedPosition(at);
}

// --- LevelMenu -------------------------------------------------------------------------------

void LevelMenu::Start() { StartRoutine(SnapWhenFramed()); }

// Refreshes the pack outline and the labels from the builder each frame, so whatever changes the
// road or the car has no label to update.
void LevelMenu::Update() {
  const TrackBuilder* builder = trackBuilder.Get();
  const Road* road = builder ? builder->SelectedRoad() : nullptr;
  // Indexes with selectedPack without a range check, relying on SelectedRoad to give a road only
  // when that index is valid.
  const LevelPack* pack = road ? builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get() : nullptr;
  if (!pack) return;
  for (std::size_t i = 0; i < packCards.size(); ++i)
    if (WidgetStyle* card = packCards[i].Get())
      card->outline = static_cast<int>(i) == builder->selectedPack ? selectedOutline : glm::vec4(0.0f);
  // Roads are counted from 0 inside and from 1 on screen: selectedRoad 3 in a pack of 10 reads
  // "road 4 / 10".
  if (Text* shown = packLabel.Get())
    shown->text = pack->packName + "   road " + std::to_string(builder->selectedRoad + 1) + " / " +
                  std::to_string(pack->levels.size());
  const VehicleController2* cars = catalogue.Get();
  Text* vehicle = vehicleLabel.Get();
  // With no valid vehicle selected the label keeps its last text.
  if (!cars || !vehicle || cars->selectedVehicle < 0 || cars->selectedVehicle >= static_cast<int>(cars->vehicles.size()))
    return;
  const std::string& name = cars->vehicles[static_cast<std::size_t>(cars->selectedVehicle)].name;
  // A forceVehicleType of 0 or more means the road imposes a car; a negative value leaves the
  // choice to the player.
  vehicle->text = road->forceVehicleType >= 0 ? name + "  <color=#FFD038>(this road's car)</color>" : name;
}

Routine LevelMenu::SnapWhenFramed() {
  // The first framing happens while the game is still loading; gliding there from wherever
  // the camera stood would show the loading, so the camera starts at the framing instead.
  co_await WaitUntil([h = Handle<TrackBuilder>(trackBuilder), c = Handle<Camera>(levelCam)] {
    // The wait also ends when the builder, the camera or its CamMoveToFit is gone, so the routine
    // cannot hang on something destroyed.
    const CamMoveToFit* fit = c ? c->gameObject().GetComponent<CamMoveToFit>() : nullptr;
    return !h || !fit || (!h->building && fit->lastMoves.z > 0);
  });
  CamFollow* cam = runCamera.Get();
  const Camera* to = levelCam.Get();
  const CarCode* code = runner.Get();
  // If a run has begun in the meantime, the camera is following the car and must not be pulled
  // away.
  if (!cam || !to || (code && (code->playProgram || code->startingGame))) co_return;
  // Stops any glide first; otherwise it would go on moving the camera after the snap.
  cam->StopAllRoutines();
  cam->followCam = false;
  if (GameObject* moved = cam->camTransform.Get())
    moved->transform().SetPositionAndRotation(to->transform().Position(), to->transform().Rotation());
  if (Camera* drawn = cam->thisCam.Get()) drawn->fieldOfView = to->fieldOfView;
}

Routine LevelMenu::GlideWhenFramed() {
  // The builder frames a newly chosen road a moment after it stands; the level selection's own
  // glide, a tenth of a second after the change, would go to the old road's framing.
  co_await WaitUntil([h = Handle<TrackBuilder>(trackBuilder)] { return !h || !h->building; });
  // Waits twice the builder's own delay, so that the framing it sets after that delay is in place
  // before the glide reads it.
  co_await WaitSeconds(TrackBuilder::kSetViewDelay * 2.0f);
  if (CamFollow* cam = runCamera.Get(); cam && cam->gameObject().ActiveInHierarchy()) {
    cam->StopAllRoutines();
    // Started on the camera and not on this menu, so that the camera's own StopAllRoutines can end
    // it, and this menu's cannot.
    cam->StartRoutine(cam->MoveToCam(levelCam));
  }
}

// Holding exactly the required number is enough: with a requirement of 12, 11 awards leave the
// pack locked and 12 open it.
bool LevelMenu::PackUnlocked(const LevelPack& pack) { return Prefs().GetInt(StoreKey::Awards) >= pack.awardRequirement; }

bool LevelMenu::InMenus() const { return Shown(menus); }

void LevelMenu::ShowMenus(Panel panel) {
  const CarCode* code = runner.Get();
  // Must be read before LeaveRoad, which enables the runner again and stops the program, and so
  // would wipe out the signs of a run. A disabled runner means a finished run.
  const bool running = code && (!code->Enabled() || code->playProgram || code->startingGame || code->spawned);
  LeaveRoad();
  // A stopped run slides the editing panels back in; hiding them mid-slide would stop the
  // slides where they stand, so the menus wait for them.
  if (running) {
    StartRoutine(ShowMenusAfterSlides(panel));
  } else {
    ShowMenusNow(panel);
  }
}

Routine LevelMenu::ShowMenusAfterSlides(Panel panel) {
  // Real time, so the chosen run speed or a pause does not stretch or shorten the wait.
  co_await WaitRealSeconds(kMenuSlideWait);
  ShowMenusNow(panel);
  // OpenRoads filled the selection before its panel was up, so it is filled again here. The model
  // is hidden afterwards because filling may bring it back.
  if (panel == Panel::Roads)
    if (LevelSelect* s = select.Get()) s->SetInfo();
  HideDisplayModel();
}

// Panel::None hides the menus and the level screen alike, which leaves the canvas free for the
// main menu.
void LevelMenu::ShowMenusNow(Panel panel) {
  SetShown(levelScreen, false);
  SetShown(menus, panel != Panel::None);
  SetShown(packChoice, panel == Panel::Packs);
  SetShown(roadChoice, panel == Panel::Roads);
}

void LevelMenu::HideDisplayModel() {
  if (SelectVehicle* vehicles = selectVehicle.Get()) vehicles->DestroyPlaceHolder();
}

void LevelMenu::SyncSolutionsMenu() {
  CarCode* code = runner.Get();
  MenuSlide* list = code ? code->solutionsMenu.Get() : nullptr;
  if (!list) return;
  const bool wanted = !code->solutions.empty();
  // Slides only when the wanted state differs from the present one, so repeated calls do not
  // restart the slide.
  if (wanted != list->gameObject().ActiveSelf()) list->SlideMenu(wanted);
}

void LevelMenu::OpenRoads() {
  ShowMenus(Panel::Roads);
  // The records and awards may have changed since the selection was last filled.
  if (LevelSelect* s = select.Get()) s->SetInfo();
  HideDisplayModel();
}

void LevelMenu::OpenPacks() { ShowMenus(Panel::Packs); }

void LevelMenu::LeaveForMainMenu() {
  ShowMenus(Panel::None);
  HideDisplayModel();
}

// Closes whatever the old road has open and does nothing where nothing is open, so calling it
// twice in a row is fine. It does not call ClearProgram; that is left to ArriveAtRoad, so opening
// the menus and coming back to the same road does not clear the program from here.
void LevelMenu::LeaveRoad() {
  CarCode* code = runner.Get();
  if (!code) return;
  // Leaving a finished run: the result screen goes and the frozen runner runs again.
  if (!code->Enabled()) {
    if (GameTracker* watch = tracker.Get()) {
      if (MenuSlide* result = watch->menuSlide.Get(); result && result->gameObject().ActiveSelf())
        result->SlideMenu(false);
      if (MenuSlide* unlock = watch->unlockDisplay.Get(); unlock && unlock->gameObject().ActiveSelf())
        unlock->SlideMenu(false);
      SetShown(watch->newTime, false);
      SetShown(watch->newCommands, false);
    }
    // Enabled before StopProgram below, so that the stop acts on a running component.
    code->SetEnabled(true);
  }
  if (code->playProgram || code->startingGame || code->spawned) code->StopProgram();
  code->CloseEdit();
}

// Call it after the road has changed: LoadSolutions is meant to find the new road selected.
void LevelMenu::ArriveAtRoad() {
  CarCode* code = runner.Get();
  if (!code) return;
  code->ClearProgram();
  // The new road's solutions replace the old road's; a road without any shows no menu.
  if (MenuSlide* list = code->solutionsMenu.Get(); list && list->gameObject().ActiveSelf()) list->SlideMenu(false);
  code->LoadSolutions();
  // Drops a glide still waiting for an earlier road, so stepping quickly through several roads
  // leaves one glide, to the last. It also cancels a delayed ShowMenus.
  StopAllRoutines();
  StartRoutine(GlideWhenFramed());
}

void LevelMenu::StepRoad(int direction) {
  LevelSelect* s = select.Get();
  if (!s || !runner) return;
  LeaveRoad();
  // The old road is let go before this call, and the model is hidden after it because changing the
  // track may swap in a forced vehicle.
  s->ChangeTrack(direction);
  HideDisplayModel();
  ArriveAtRoad();
}

void LevelMenu::NextRoadOrPacks() {
  const TrackBuilder* builder = trackBuilder.Get();
  const LevelPack* pack = nullptr;
  if (builder && builder->selectedPack >= 0 && builder->selectedPack < static_cast<int>(builder->levelPacks.size()))
    pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  // In a pack of 10, selectedRoad 9 is the last and leads to the packs, while 8 leads to the next
  // road. Without a valid pack the test is false and StepRoad is tried.
  GoOn(pack && builder->selectedRoad >= static_cast<int>(pack->levels.size()) - 1);
}

void LevelMenu::GoOn(bool packSelection) {
  if (!packSelection) {
    StepRoad(1);
    return;
  }
  LeaveRoad();
  HideDisplayModel();
  OpenPacks();
}

void LevelMenu::ChoosePack(int pack) {
  TrackBuilder* builder = trackBuilder.Get();
  LevelSelect* s = select.Get();
  CarCode* code = runner.Get();
  // Every refusal comes before LeaveRoad, so a locked, empty or unknown pack leaves the current
  // road and run untouched.
  if (!builder || !s || !code || pack < 0 || pack >= static_cast<int>(builder->levelPacks.size())) return;
  const LevelPack* chosen = builder->levelPacks[static_cast<std::size_t>(pack)].Get();
  if (!chosen || chosen->levels.empty() || !PackUnlocked(*chosen)) return;
  LeaveRoad();
  // Choosing the pack that is already selected skips the rebuild, so its current road stays.
  if (pack != builder->selectedPack) {
    code->ClearPhysics();
    builder->SetPack(pack);
    s->SetInfo();
    HideDisplayModel();
    ArriveAtRoad();
  }
  // Comes after ArriveAtRoad, whose StopAllRoutines would otherwise cancel a delayed opening. From
  // the level screen the pack changes without opening the menus.
  if (InMenus()) ShowMenus(Panel::Roads);
}

void LevelMenu::StepPack(int direction) {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder || builder->levelPacks.empty()) return;
  const int count = static_cast<int>(builder->levelPacks.size());
  // Round the ring to the first pack the player may enter; locked ones are passed over.
  for (int step = 1; step < count; ++step) {
    // The remainder of a negative number is negative in C++, hence the second one. From pack 0 of
    // 4 going back, -1 % 4 is -1, plus 4 is 3, the last pack. Steps stop at count - 1, so the
    // current pack is not tried.
    const int pack = ((builder->selectedPack + direction * step) % count + count) % count;
    const LevelPack* each = builder->levelPacks[static_cast<std::size_t>(pack)].Get();
    if (each && !each->levels.empty() && PackUnlocked(*each)) {
      ChoosePack(pack);
      return;
    }
  }
}

void LevelMenu::PlayRoad() {
  // Leaving for the road itself keeps a forced vehicle: the run must use it.
  SetShown(menus, false);
  SetShown(levelScreen, true);
  // After the level screen is shown, because a menu under a hidden parent cannot slide.
  SyncSolutionsMenu();
}

void LevelMenu::VisitFields(FieldVisitor& v) {
  Field(v, "select", select);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "runner", runner);
  Field(v, "tracker", tracker);
  Field(v, "runCamera", runCamera);
  Field(v, "levelCam", levelCam);
  Field(v, "selectVehicle", selectVehicle);
  Field(v, "menus", menus);
  Field(v, "packChoice", packChoice);
  Field(v, "roadChoice", roadChoice);
  Field(v, "levelScreen", levelScreen);
  Field(v, "packLabel", packLabel);
  Field(v, "vehicleLabel", vehicleLabel);
  Field(v, "catalogue", catalogue);
  Field(v, "packCards", packCards);
  Field(v, "selectedOutline", selectedOutline);
}

// --- The run's controls ---------------------------------------------------------------------

void ComposeRunControls(MainSceneBuild& b, Transform& running) {
  // On the canvas, which stays shown when the run's controls go at the end of a run.
  RunControls* run = b.root->gameObject().AddComponent<RunControls>();
  // Kept in the build for ConnectRunControls, which returns early without it.
  b.controls = run;
  run->tracker = b.screen.tracker;
  run->carCode = b.code;
  run->trackBuilder = b.screen.level.builder;
  run->sceneCreator = b.screen.creator;
  b.screen.tracker->runControls = run;
  Transform* corner = b.Pinned(&running, {1, 0});

  // The speed: the slider carries the time scale × 10, so it moves in tenths; the steps beside
  // it move by a whole speed, for a quick and exact choice.
  GameObject* speed = b.ui.Box("SpeedPanel", corner, {948, 104}, {320, 70}, kPanel, 10);
  Transform* p = &speed->transform();
  run->timeScaleLabel = b.ui.Label("TimeScaleText", p, {12, 42}, {296, 24}, RunControls::SpeedText(1.0f), 17, kWhite);
  GameObject* sliderObject = b.ui.Panel("TimeScaleSlider", p, {58, 10}, {204, 28});
  Slider* slider = sliderObject->AddComponent<Slider>();
  slider->SetWholeNumbers(true);
  slider->SetRange(RunControls::kSliderMin, RunControls::kSliderMax);
  // 10 on the slider is a speed of 1.0, matching the label's starting text; it is set silently
  // because nothing has changed yet.
  slider->SetValueWithoutNotify(10.0f);
  slider->onValueChanged.AddBoundListener(run, [](RunControls& c, float) {
    if (Slider* moved = c.timeSlider.Get()) c.ChangeTimeScale(*moved);
  });
  run->timeSlider = slider;
  // A change of 10 on the slider is one whole speed: from 15 (1.5) the plus button asks for 25
  // (2.5). The buttons go through the slider, so it stays the one place that holds the value.
  for (const auto& [name, caption, at, change] :
       {std::tuple{"SpeedDown", "-", glm::vec2(8, 6), -10.0f}, std::tuple{"SpeedUp", "+", glm::vec2(272, 6), 10.0f}}) {
    Button* step = b.ui.Action(name, p, at, {40, 34}, caption, kButton, 22);
    step->onClick.AddBoundListener(run, [change](RunControls& c) {
      if (Slider* s = c.timeSlider.Get()) s->SetValue(s->Value() + change);
    });
  }

  // Pause and single steps; automatic fast-forward with its tick.
  Button* pause = b.ui.Action("PauseButton", corner, {948, 182}, {156, 44}, "", kButton);
  // The caption is a label of its own, handed to the run controls so that its text can change.
  run->pauseLabel = b.ui.Label("PauseCaption", &pause->transform(), {0, 0}, {156, 44}, "Pause", 17, kWhite, {0.5f, 0.5f});
  pause->onClick.AddListener(run, &RunControls::TogglePause);
  Button* step = b.ui.Action("StepButton", corner, {1112, 182}, {156, 44}, "Step", kButton, 17);
  step->onClick.AddListener(run, &RunControls::StepOnce);
  // Step starts out disabled, and the run controls hold the button so that they can switch it.
  step->interactable = false;
  run->stepButton = step;
  Button* fast = b.ui.Action("FastForwardButton", corner, {1112, 234}, {156, 44}, "Auto fast", kButton, 17);
  UiImage* tick = b.ui.Symbol("FastForwardCheck", &fast->transform(), {122, 8}, 28, "icon_star", kGold);
  run->ffCheck = &tick->gameObject();
  tick->gameObject().SetActive(false);
  fast->onClick.AddListener(run, &RunControls::ToggleFF);
}

// Call it once the result screen and the menus are composed: it copies the tracker's handles as
// they are now, and looks the buttons up by name.
void ConnectRunControls(MainSceneBuild& b) {
  RunControls* run = b.controls;
  GameTracker* tracker = b.screen.tracker;
  if (!run || !tracker) return;
  run->levelSelect = b.screen.select;
  run->menuSlide = tracker->menuSlide;
  run->unlockDisplay = tracker->unlockDisplay;
  run->newTime = tracker->newTime;
  run->newCommands = tracker->newCommands;
  run->ads = b.ads;
  run->sharing = b.sharing;
  // The menus take the player on from a finished road: the next road, or the pack selection.
  if (LevelMenu* menus = b.menu) {
    // GoOn receives the event's flag: true opens the pack selection, false goes to the next road.
    run->nextRoad.AddListener(menus, &LevelMenu::GoOn);
    if (Button* roads = ResultButton(*tracker, "ResultRoadsButton")) roads->onClick.AddListener(menus, &LevelMenu::OpenRoads);
  }
  if (Button* retry = ResultButton(*tracker, "tryAgainButton")) retry->onClick.AddListener(run, &RunControls::RetryLevel);
  if (Button* next = ResultButton(*tracker, "nextButton")) next->onClick.AddListener(run, &RunControls::PlayNextLevel);
  if (MenuSlide* slide = tracker->menuSlide.Get()) {
    // Share is made here, on the result menu itself, and not looked up like the other buttons.
    Button* share = b.ui.Action("ShareButton", &slide->gameObject().transform(), {400, 356}, {84, 34}, "Share", kButton, 15);
    share->onClick.AddListener(run, &RunControls::ShareScore);
  }
}

}  // namespace voltrix::screens
