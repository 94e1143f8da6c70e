// What CarCode shows of a run: the panels and cameras at its start and stop, the lamps and the
// current-command display as commands become current, the target marker while editing.
#include "platform/core/time.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/vertical_layout.h"
#include "levels/track_builder.h"
#include "effects/cam_follow.h"
#include "effects/menu_slide.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"

namespace voltrix {

namespace {


void SetEmission(const MaterialPtr& lamp, bool on) {
  if (lamp) lamp->SetEmission(on);
}

}  // namespace

void CarCode::OnSetUp() {
  if (CamFollow* cam = camFollow.Get()) cam->canScroll = true;
  ResetNewMenu();
  SetType();
  // In challenge mode the stored solutions stay unloaded, and since LoadAutoSave is reached
  // through LoadSolutions, the last session is not offered either.
  if (!challengeMode) LoadSolutions();
}

void CarCode::OnEmptyProgram() { SetShown(warningMessage, true); }

void CarCode::OnRunStarting() {
  // A stop within the last second may have left a delayed CanScroll call pending, which would
  // otherwise fire into this run.
  CancelInvoke("CanScroll");
  // Replaces the road's auto-save, so LoadAutoSave later offers the program as it stood at this
  // start.
  SaveProgram();
  if (CamFollow* cam = camFollow.Get()) {
    cam->canScroll = false;
    cam->scrolling = false;
    cam->MoveToStart();
  }
  if (MenuSlide* editing = menuSlide.Get()) editing->SlideMenuActive(false);
  SetShown(runningButtons, true);
  if (MenuSlide* goals = goalSlide.Get()) goals->SlideMenu(false);
  SetShown(editProgram, false);
  SetShown(addProgram, false);
  SetShown(targetArrow, false);
}

void CarCode::OnVehicleSpawned(GameObject& car) {
  if (CamFollow* cam = camFollow.Get()) cam->target = &car;
  if (SelectVehicle* selector = vehicleSelector.Get()) selector->DestroyPlaceHolder();
}

void CarCode::LampsOff() {
  SetEmission(brakeLights, false);
  SetEmission(rTurnSignal, false);
  SetEmission(lTurnSignal, false);
}

void CarCode::OnCommandStarted(int index) {
  // The index is used unchecked, so the caller must pass a position inside carCode.
  const CarProgram command = carCode[static_cast<std::size_t>(index)];
  // The brake lamp has no timer of its own: it stays lit until the next command, or OnNoCommand,
  // puts it out.
  LampsOff();
  // Amount 0.5 blinks rTurnSignal, while -0.5 and also 0 blink lTurnSignal.
  if (command.type == kSteering)
    StartRoutine(SignalBlink(command.amount > 0.0f ? rTurnSignal : lTurnSignal, command.time));
  else if (command.type == kBrake)
    SetEmission(brakeLights, true);
  StartRoutine(CommandDisplay(index));
}

void CarCode::OnNoCommand() {
  ShowNoCommand();
  LampsOff();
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
    // The length is tested only between flashes, so the blinking can overrun it by part of one
    // step. With length 1 and turnFlashSpeed 0.4 the lamp goes on at 0, off at 0.4, on at 0.8 and
    // off for good at 1.2.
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
  // A command of zero length skips the loop, which also keeps the division by its time away from
  // zero. With time 2 and frames of 0.5 s the slider shows 0.75, 0.5, 0.25 and 0.
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(remaining / command.time);
    co_await EndOfFrame();
  }
  if (Slider* slider = currentCommandSlider.Get()) slider->SetValue(0.0f);
}

void CarCode::OnRunStopping() {
  newestEdit = -1;
  // Noted before the stop takes effect, because OnRunStopped must know whether a swap was cut
  // short.
  stoppedSwap = swapRoutine.Running();
}

void CarCode::OnRunStopped() {
  if (stoppedSwap) {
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
  // Both calls arrive late, so each checks again whether it still applies: CanScroll gives up
  // during a new run, SetArrow when the object is inactive.
  Invoke("CanScroll", 1.0f);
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
      // The tag alone does not settle the scene, so the first match in this object's own scene
      // wins.
      for (GameObject* target : FindGameObjectsWithTag(goal->targetTag)) {
        if (target->GetScene() == gameObject().GetScene()) {
          position = target->transform().Position();
          break;
        }
      }
    }
  }
  if (GameObject* arrow = targetArrow.Get()) {
    // A target at (3, 1, -2) puts the arrow at (3, 5, -2); without a goal or a match it goes to
    // (0, 4, 0).
    arrow->transform().SetPosition(position + 4.0f * glm::vec3(0, 1, 0));
    arrow->SetActive(true);
  }
}

}  // namespace voltrix
