/*
 * Builds what the player sees while a program runs and hands the widgets to CarCode and
 * GameTracker, which work with them during the run. Running makes two separate groups, the running
 * panel and the failure banner, and leaves both hidden. Build needs b.code and b.screen.tracker to
 * be set, and Connect wires the run controls afterwards, once the other screens are built. Back
 * goes straight to CarCode to stop the program.
 */
#include "presentation/screens/run_screen.h"

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"

namespace voltrix::screens {

namespace {

// During a run: the clock, the goal count and hold count-down, the current command, stop, the
// speed, pause and fast-forward, and the failure banner.
void Running(MainSceneBuild& b) {
  GameObject* running = b.ui.Panel("RunningButtons", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  running->AddComponent<CanvasHolder>()->fill = true;
  Transform* r = &running->transform();
  // The car code and the tracker share this one panel, and RunScreen::Build reads it back from
  // b.code as the screen's root.
  b.code->runningButtons = running;
  b.screen.tracker->runningUI = running;

  GameObject* clock = b.ui.Box("ClockPanel", b.Pinned(r, {0.5f, 1}), {540, 640}, {200, 66}, kPanel, 10);
  b.screen.tracker->timeDisplay = b.ui.Label("TimeDisplay", &clock->transform(), {0, 18}, {200, 46}, "0.00s", 32,
                                         kWhite, {0.5f, 0.5f});
  b.screen.tracker->wheelsInBox = b.ui.Label("WheelsInBox", &clock->transform(), {0, 2}, {200, 20}, "", 14, kMuted,
                                         {0.5f, 0.5f});
  // The centred pieces share the middle x 640: 540 + 200 / 2 for the clock and count-down, 390 +
  // 500 / 2 for the command strip and the banner.
  b.screen.tracker->countDown = b.ui.Label("CountDown", b.Pinned(r, {0.5f, 0.5f}), {540, 520}, {200, 90}, "", 64, kGold, {0.5f, 0.5f});

  GameObject* current = b.ui.Box("CurrentCommand", b.Pinned(r, {0.5f, 0}), {390, 12}, {500, 84}, kPanel, 10);
  Transform* c = &current->transform();
  GameObject* badge = b.ui.Box("CurrentColor", c, {12, 16}, {52, 52}, kButton, 8);
  // The badge's own image is handed over, so a new colour tints the square behind the symbol and
  // not the symbol itself.
  b.code->currentCommandColor = badge->GetComponent<UiImage>();
  b.code->currentCommandSymbol = b.ui.Symbol("CurrentSymbol", &badge->transform(), {8, 8}, 36, "");
  b.code->currentCommandNumber = b.ui.Label("CurrentNumber", c, {74, 42}, {40, 30}, "", 20, kMuted);
  b.code->currentCommandTitle = b.ui.Label("CurrentTitle", c, {114, 42}, {300, 30}, "", 22, kWhite);
  GameObject* sliderObject = b.ui.Panel("CurrentSlider", c, {74, 12}, {410, 24});
  Slider* remaining = sliderObject->AddComponent<Slider>();
  // The slider only displays progress, so the player cannot drag it. It starts full, set without
  // telling any change listeners.
  remaining->interactable = false;
  remaining->SetValueWithoutNotify(1.0f);
  b.code->currentCommandSlider = remaining;

  Button* stop = b.ui.Action("stopSimulationButton", b.Pinned(r, {1, 0}), {1108, 12}, {160, 84}, "", kStop);
  b.ui.Symbol("StopSymbol", &stop->transform(), {20, 22}, 40, "icon_stop");
  b.ui.Label("StopCaption", &stop->transform(), {64, 0}, {90, 84}, "STOP", 24, kWhite);
  // The listener type is named because a pointer to an inherited method has the type of the class
  // that declares it, here ProgramRunner.
  stop->onClick.AddListener<ProgramRunner>(b.code, &CarCode::StopProgram);
  ComposeRunControls(b, *r);
  running->SetActive(false);

  // The banner hangs from the root and not from the running panel, so it can stay up after that
  // panel is hidden.
  GameObject* failed = b.ui.Box("FailedMessage", b.Pinned(b.root, {0.5f, 0.5f}), {390, 420}, {500, 110}, kStop, 12);
  b.ui.Label("FailedTitle", &failed->transform(), {0, 54}, {500, 50}, "RUN FAILED", 30, kWhite, {0.5f, 0.5f});
  b.screen.tracker->failedReason = b.ui.Label("FailedReason", &failed->transform(), {0, 10}, {500, 40}, "", 20, kWhite,
                                          {0.5f, 0.5f});
  failed->SetActive(false);
  b.screen.tracker->failedMessage = failed;
}

}  // namespace

void RunScreen::Build(MainSceneBuild& b) {
  Running(b);
  root = b.code->runningButtons.Get();
  runner = b.code;
}

void RunScreen::Connect(MainSceneBuild& b) { ConnectRunControls(b); }

// Replaces the default way back, so Esc does not open the level screen from here. It stops a
// program that is playing or a run that is still starting; with neither, or with the car code
// disabled or gone, it does nothing.
void RunScreen::Back(Screens&) {
  CarCode* code = runner.Get();
  if (code && code->Enabled() && (code->playProgram || code->startingGame)) code->StopProgram();
}

}  // namespace voltrix::screens
