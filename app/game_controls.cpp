/*
 * Links the level screen's panels, program list, road selection and run controls to the runner,
 * mostly by polling it each frame. The runner's `playProgram`, `startingGame` and enabled state
 * tell editing, running and a finished run apart, so the components here rarely need to call each
 * other. A change of road goes through `RoadStepper::Select`, which stops the old run, moves the
 * builder's selection, rebuilds, and starts a camera glide; `RunControls::Next` takes the same
 * path. Handles are looked up again on each use, and a missing target makes the step a no-op.
 */
#include "app/game_controls.h"

#include <algorithm>

#include "levels/track_builder.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/util/number_text.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/vertical_layout.h"
#include "presentation/cam_follow.h"
#include "presentation/framing_camera.h"
#include "presentation/menu_slide.h"
#include "presentation/select_vehicle.h"
#include "programs/car_code.h"
#include "runs/game_tracker.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::app {

namespace {

// Calls `SetActive` only on a real change, so callers can ask for the same state every frame
// without activating the object again. A missing object is ignored.
void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}

// Reads the object's own flag, not its parents': a panel under a hidden parent still counts as
// shown. A missing object counts as hidden.
bool Shown(const Handle<GameObject>& object) {
  const GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

}  // namespace

// --- EditorPanels ----------------------------------------------------------------------------

void EditorPanels::ShowEdit() {
  CarCode* code = runner.Get();
  // The runner must already have `editExisting` set when this is called; otherwise the adding
  // panel stays as it is.
  if (!code || !code->editExisting) return;
  SetShown(code->addProgram, false);
  SetShown(code->editProgram, true);
}

void EditorPanels::ShowAdd() {
  CarCode* code = runner.Get();
  if (!code || code->editExisting) return;
  SetShown(code->editProgram, false);
  SetShown(code->addProgram, true);
}

void EditorPanels::Update() {
  CarCode* code = runner.Get();
  if (!code) return;
  // `ActiveInHierarchy` also takes in the parents, so hiding anything above the runner ends
  // editing too.
  const bool editing = code->gameObject().ActiveInHierarchy() && !code->playProgram && !code->startingGame;
  // Steps in only when both panels are hidden, as after a run. If one is up it is left alone, and
  // swapping them is the work of `ShowEdit` and `ShowAdd`.
  if (editing && !Shown(code->addProgram) && !Shown(code->editProgram)) {
    SetShown(code->editProgram, code->editExisting);
    SetShown(code->addProgram, !code->editExisting);
  }
  SetShown(composer, editing);
  SetShown(playButton, editing);
  // True only in the frame the holder goes from hidden to shown, so the menu is slid in once per
  // return to editing and not every frame.
  if (editing && solutionsHolder && !Shown(solutionsHolder)) {
    SetShown(solutionsHolder, true);
    // Solutions loaded while the holder was hidden could not slide their menu in then.
    MenuSlide* menu = code->solutionsMenu.Get();
    if (menu && !menu->gameObject().ActiveSelf() && !code->solutions.empty()) menu->SlideMenu(true);
  } else if (!editing) {
    SetShown(solutionsHolder, false);
  }
  // The warning is a toast: it goes after a while, whatever the player does.
  if (Shown(code->warningMessage)) {
    // Unscaled time keeps the toast's length the same at any game speed. At 0.5 s a frame and a
    // `warningTime` of 2.5, it goes on the fifth frame.
    warningShown += Time::UnscaledDeltaTime();
    if (warningShown >= warningTime) SetShown(code->warningMessage, false);
  } else {
    // Starts the count afresh, so the next warning gets its full time.
    warningShown = 0.0f;
  }
}

void EditorPanels::VisitFields(FieldVisitor& v) {
  Field(v, "runner", runner);
  Field(v, "composer", composer);
  Field(v, "playButton", playButton);
  Field(v, "solutionsHolder", solutionsHolder);
  Field(v, "warningTime", warningTime);
}

// --- ListHeightFit ---------------------------------------------------------------------------

void ListHeightFit::LateUpdate() {
  const CarCode* code = runner.Get();
  if (!code || code->cantSwap) return;
  ScrollRect* scroll = code->listRect.Get();
  RectTransform* list = code->programListRect.Get();
  const VerticalLayoutGroup* layout = code->programListGroup.Get();
  // The component must sit on the object whose height is the visible window, since its own
  // rectangle is the measure.
  const RectTransform* window = gameObject().GetComponent<RectTransform>();
  if (!scroll || !list || !layout || !window) return;
  // The list is never shorter than its window: with a window of 400, lines of 250 give 400 and
  // lines of 900 give 900.
  const float height = std::max(window->Size().y, layout->ContentHeight());
  if (list->sizeDelta.y != height) list->sizeDelta.y = height;
  glm::vec2 at = scroll->NormalizedPosition();
  // An overscroll of 1.2 becomes 1 and one of -0.1 becomes 0. The height is set first, so the
  // position is read and written against the list's new size.
  at.y = std::clamp(at.y, 0.0f, 1.0f);
  scroll->SetNormalizedPosition(at);
}

// --- RoadStepper -----------------------------------------------------------------------------

void RoadStepper::Start() { StartRoutine(SnapWhenFramed()); }

void RoadStepper::Update() { ShowSelection(); }

Routine RoadStepper::SnapWhenFramed() {
  // The first framing happens while the game is still loading; gliding there from wherever
  // the camera stood would show the loading, so the camera starts at the framing instead.
  co_await WaitUntil([h = Handle<TrackBuilder>(trackBuilder), c = Handle<Camera>(levelCam)] {
    // The wait holds handles of its own and also ends when the builder, the camera or its
    // `CamMoveToFit` is gone, so it cannot hang on a scene being torn down.
    const CamMoveToFit* fit = c ? c->gameObject().GetComponent<CamMoveToFit>() : nullptr;
    return !h || !fit || (!h->building && fit->lastMoves.z > 0);
  });
  CamFollow* cam = runCamera.Get();
  const Camera* to = levelCam.Get();
  const CarCode* code = runner.Get();
  // A run that is starting or playing has the camera by now, so the snap is dropped.
  if (!cam || !to || (code && (code->playProgram || code->startingGame))) co_return;
  // A move still in progress would pull the camera away again after the snap.
  cam->StopAllRoutines();
  cam->followCam = false;
  if (GameObject* moved = cam->camTransform.Get())
    moved->transform().SetPositionAndRotation(to->transform().Position(), to->transform().Rotation());
  if (Camera* drawn = cam->thisCam.Get()) drawn->fieldOfView = to->fieldOfView;
}

void RoadStepper::StepRoad(int direction) {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder || builder->levelPacks.empty()) return;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  const int count = pack ? static_cast<int>(pack->levels.size()) : 0;
  if (count == 0) return;
  // With 5 roads, 4 + 1 gives 5 and wraps to 0, and 0 - 1 gives -1 and wraps to 4. In a pack of
  // one road the same road is selected again, which still rebuilds it and clears the program.
  int road = builder->selectedRoad + direction;
  if (road >= count) road = 0;
  if (road < 0) road = count - 1;
  Select(builder->selectedPack, road);
}

void RoadStepper::StepPack(int direction) {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder || builder->levelPacks.empty()) return;
  const int count = static_cast<int>(builder->levelPacks.size());
  int pack = builder->selectedPack + direction;
  if (pack >= count) pack = 0;
  if (pack < 0) pack = count - 1;
  Select(pack, 0);
}

// The order matters: the old run is stopped before its program is cleared, and the new indices are
// stored before the calls that depend on them. Both indices must be in range, as the step methods
// make sure.
void RoadStepper::Select(int pack, int road) {
  TrackBuilder* builder = trackBuilder.Get();
  CarCode* code = runner.Get();
  if (!builder || !code) return;
  // Leaving a finished run: the result screen goes and the frozen runner runs again.
  if (!code->Enabled()) {
    if (MenuSlide* result = resultSlide.Get(); result && result->gameObject().ActiveSelf()) result->SlideMenu(false);
    if (GameTracker* watch = tracker.Get()) {
      SetShown(watch->newTime, false);
      SetShown(watch->newCommands, false);
    }
    code->SetEnabled(true);
  }
  if (code->playProgram || code->startingGame || code->spawned) code->StopProgram();
  code->CloseEdit();
  code->ClearProgram();
  // `BuildRoad` and `SaveSelection` are given no indices, and `ApplyVehicle` asks the builder for
  // its selected road, so the selection has to be in place before all three.
  builder->selectedPack = pack;
  builder->selectedRoad = road;
  code->ClearPhysics();
  builder->BuildRoad(gameObject().GetScene(), false);
  builder->SaveSelection();
  ApplyVehicle();
  // The new road's solutions replace the old road's; a road without any shows no menu.
  if (MenuSlide* menu = code->solutionsMenu.Get(); menu && menu->gameObject().ActiveSelf()) menu->SlideMenu(false);
  code->LoadSolutions();
  ShowSelection();
  // Drops a glide still waiting for an earlier road, so quick stepping leaves one glide, for the
  // last road chosen. A start-up snap that is still waiting is dropped as well.
  StopAllRoutines();
  StartRoutine(GlideWhenFramed());
}

void RoadStepper::ApplyVehicle() {
  const TrackBuilder* builder = trackBuilder.Get();
  VehicleController2* cars = catalogue.Get();
  if (!builder || !cars) return;
  const Road* road = builder->SelectedRoad();
  // A negative `forceVehicleType` means the road forces none; 0 is a real choice, the first
  // vehicle.
  const int wanted = road && road->forceVehicleType >= 0 ? road->forceVehicleType : playerVehicle;
  // An index outside the catalogue keeps the current vehicle: with 3 vehicles, 0 to 2 are
  // accepted.
  if (wanted < 0 || wanted >= static_cast<int>(cars->vehicles.size())) return;
  // Compared before the assignment below, so the placeholder is spawned again only for a different
  // vehicle.
  const bool changed = cars->selectedVehicle != wanted;
  cars->selectedVehicle = wanted;
  if (CarCode* code = runner.Get()) code->loadedVehicle = wanted;
  if (SelectVehicle* shown = selector.Get()) {
    shown->currentVehicle = wanted;
    if (changed && shown->placeHolder) shown->SpawnPlaceHolder();
  }
}

void RoadStepper::ShowSelection() {
  const TrackBuilder* builder = trackBuilder.Get();
  Text* shown = label.Get();
  if (!builder || !shown || builder->levelPacks.empty()) return;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  if (!pack) return;
  // The selection counts from 0 and the label from 1: index 0 in a pack of 12 reads "road 1 of
  // 12".
  shown->text = pack->packName + "\nroad " + std::to_string(builder->selectedRoad + 1) + " of " +
                std::to_string(pack->levels.size());
}

Routine RoadStepper::GlideWhenFramed() {
  // The builder frames a newly chosen road a moment after it stands.
  co_await WaitUntil([h = Handle<TrackBuilder>(trackBuilder)] { return !h || !h->building; });
  co_await WaitSeconds(TrackBuilder::kSetViewDelay * 2.0f);
  // The move runs as the camera's own routine, so this component's `StopAllRoutines` does not end
  // it once begun.
  if (CamFollow* cam = runCamera.Get(); cam && cam->gameObject().ActiveInHierarchy())
    cam->StartRoutine(cam->MoveToCam(levelCam));
}

void RoadStepper::VisitFields(FieldVisitor& v) {
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "runner", runner);
  Field(v, "tracker", tracker);
  Field(v, "selector", selector);
  Field(v, "catalogue", catalogue);
  Field(v, "runCamera", runCamera);
  Field(v, "levelCam", levelCam);
  Field(v, "resultSlide", resultSlide);
  Field(v, "label", label);
  Field(v, "playerVehicle", playerVehicle);
}

// --- RunControls -----------------------------------------------------------------------------

void RunControls::ChangeSpeed() {
  GameTracker* watch = tracker.Get();
  if (!watch) return;
  // Goes 1, 2, 4 and back to 1. The value is stored even when no run plays, so the next run can
  // start with it.
  const float next = watch->lastSetTime >= 4.0f ? 1.0f : watch->lastSetTime * 2.0f;
  watch->lastSetTime = next;
  const CarCode* code = runner.Get();
  // The speed applies at once only to a run that plays; the start-up sets it when the car lands.
  if (code && code->playProgram && code->Enabled()) Time::SetTimeScale(next);
}

// Closes the result screen without touching the program or the road. The runner is enabled again
// here, before `Retry` stops its program.
void RunControls::LeaveResult() {
  GameTracker* watch = tracker.Get();
  CarCode* code = runner.Get();
  if (!watch || !code) return;
  SetShown(watch->newTime, false);
  SetShown(watch->newCommands, false);
  code->SetEnabled(true);
  if (MenuSlide* result = watch->menuSlide.Get()) result->SlideMenu(false);
  if (MenuSlide* unlock = watch->unlockDisplay.Get(); unlock && unlock->gameObject().ActiveSelf())
    unlock->SlideMenu(false);
}

void RunControls::Retry() {
  CarCode* code = runner.Get();
  if (!code) return;
  LeaveResult();
  // Unlike `RoadStepper::Select`, nothing clears the program here, so the player's commands are
  // still there to edit.
  code->StopProgram();
  code->LoadSolutions();
}

void RunControls::Next() {
  // Leaving the result screen is left to `Select`, which does it when it finds the runner
  // disabled. After the last road this wraps to the first.
  if (RoadStepper* step = stepper.Get()) step->StepRoad(1);
}

void RunControls::Update() {
  if (Text* speed = speedLabel.Get()) {
    const GameTracker* watch = tracker.Get();
    speed->text = "Speed x" + FormatGeneral(watch ? watch->lastSetTime : 1.0f);
  }
  const GameTracker* watch = tracker.Get();
  const TrackBuilder* builder = watch ? watch->trackBuilder.Get() : nullptr;
  const Road* road = builder ? builder->SelectedRoad() : nullptr;
  // Without a selected road the stars keep their last colours.
  if (!road) return;
  // The road's awards as stored: those of this run and of every run before.
  const bool earned[] = {Prefs().GetInt(road->name + "Complete") == 1, Prefs().GetInt(road->name + "timeAward") == 1,
                         Prefs().GetInt(road->name + "commandAward") == 1};
  // Same order as `earned`, since the loop pairs them by index.
  UiImage* stars[] = {award1.Get(), award2.Get(), award3.Get()};
  for (int i = 0; i < 3; ++i)
    if (stars[i]) stars[i]->color = earned[i] ? awardColor : noAwardColor;
}

void RunControls::VisitFields(FieldVisitor& v) {
  Field(v, "runner", runner);
  Field(v, "tracker", tracker);
  Field(v, "stepper", stepper);
  Field(v, "speedLabel", speedLabel);
  Field(v, "award1", award1);
  Field(v, "award2", award2);
  Field(v, "award3", award3);
  Field(v, "awardColor", awardColor);
  Field(v, "noAwardColor", noAwardColor);
}

}  // namespace voltrix::app
