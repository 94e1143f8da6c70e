/*
 * Builds the result panel and the banner for a new vehicle, and fills the run tracker's handles
 * with their parts. The tracker then does the showing, while ResultScreen only reports whether the
 * result is waiting and sends Back to a retry. The tracker, run controls and runner must be in the
 * build data before Build runs.
 */
#include "presentation/screens/result_screen.h"

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/stats_panel.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/run_controls.h"

namespace voltrix::screens {

namespace {

// The award pulses: how long (seconds of game time) and how much larger they end.
constexpr float kAwardPulseTime = 0.6f;
constexpr float kAwardPulseScale = 0.8f;

// The result screen: it rises from below the screen when the road is completed, and reveals
// the awards the run earned one by one.
void Result(MainSceneBuild& b) {
  // Nearly opaque: the finish gate stands right behind it.
  GameObject* result = b.ui.Box("ResultScreen", b.Pinned(b.root, {0.5f, 0.5f}), {390, -470}, {500, 400},
                              {kPanel.r, kPanel.g, kPanel.b, 0.95f}, 14);
  GameTracker* tracker = b.screen.tracker;
  // The panel is placed at y -470 with its top edge at -70, and the offset of 630 brings it to
  // 160.
  tracker->menuSlide = b.ui.Slide(*result, {0, 630, 0}, false);
  Transform* r = &result->transform();
  b.ui.Label("ResultHeading", r, {0, 352}, {500, 40}, "ROAD COMPLETE", 30, kGold, {0.5f, 0.5f});
  tracker->levelTitle = b.ui.Label("ResultRoad", r, {0, 322}, {500, 30}, "", 20, kWhite, {0.5f, 0.5f});
  // These point at the tracker's own handles, so the loop fills the tracker directly. The three
  // arrays must keep one order, completion, time, then commands, or a goal's text would be paired
  // with another goal's star and pulse.
  Handle<Text>* lines[] = {&tracker->completeGoal, &tracker->timeGoal, &tracker->commandGoal};
  Handle<UiImage>* icons[] = {&tracker->award1, &tracker->award2, &tracker->award3};
  Handle<PulseUI>* pulses[] = {&tracker->pulseComplete, &tracker->pulseTime, &tracker->pulseCommands};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // The rows go down in steps of 46, at y 266, 220 and 174.
    const glm::vec2 at{60.0f, 266.0f - 46.0f * static_cast<float>(i)};
    GoalRow(b.ui, r, "ResultGoal" + n, at, 360, 18, *icons[i], *lines[i]);
    // Has to follow GoalRow, which fills the icon handle that is dereferenced here and for the
    // pulse below.
    icons[i]->Get()->gameObject().name = "Award" + n;
    UiImage* glow = b.ui.Glow("AwardGlow" + n, r, at + glm::vec2(18, 18), 64);
    *pulses[i] = b.ui.Pulse(icons[i]->Get()->gameObject(), glow, kAwardPulseTime, kAwardPulseScale);
  }
  b.ui.Label("ResultTimeCaption", r, {60, 116}, {100, 30}, "Time", 18, kMuted);
  tracker->time = b.ui.Label("ResultTime", r, {170, 116}, {110, 30}, "", 22, kWhite);
  tracker->newTime = b.ui.Box("NewTime", r, {290, 118}, {150, 26}, kGold, 6);
  b.ui.Label("NewTimeText", &tracker->newTime->transform(), {0, 0}, {150, 26}, "New best time", 14,
           {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f});
  b.ui.Label("ResultCommandsCaption", r, {60, 82}, {110, 30}, "Commands", 18, kMuted);
  tracker->commands = b.ui.Label("ResultCommands", r, {170, 82}, {110, 30}, "", 22, kWhite);
  tracker->newCommands = b.ui.Box("NewCommands", r, {290, 84}, {150, 26}, kGold, 6);
  b.ui.Label("NewCommandsText", &tracker->newCommands->transform(), {0, 0}, {150, 26}, "New least", 14,
           {0.1f, 0.1f, 0.1f, 1}, {0.5f, 0.5f});
  tracker->newTime->SetActive(false);
  tracker->newCommands->SetActive(false);
  // The run controls take these buttons once the menus stand.
  b.ui.Action("tryAgainButton", r, {24, 16}, {140, 48}, "Retry", kButton, 20);
  b.ui.Action("ResultRoadsButton", r, {180, 16}, {140, 48}, "Roads", kButton, 20);
  Button* next = b.ui.Action("nextButton", r, {336, 16}, {140, 48}, "Next road", kGo, 20);
  tracker->nextButton = &next->gameObject();
  // Starts 10 units past the right edge of the 500-wide panel.
  AddStatsPanel(b, *result, {510, 0});
  result->SetActive(false);

  // A newly unlocked vehicle drops in above the result screen until the player takes note.
  GameObject* unlock = b.ui.Box("UnlockDisplay", b.Pinned(b.root, {0.5f, 0.5f}), {415, 740}, {450, 84}, kGold, 12);
  // The banner shares the result panel's holder but has a slide of its own, so it can be dismissed
  // while the result stays. It goes from y 740 down to 535.
  tracker->unlockDisplay = b.ui.Slide(*unlock, {0, -205, 0}, false);
  Transform* u = &unlock->transform();
  b.ui.Symbol("UnlockStar", u, {14, 17}, 50, "icon_star", {0.1f, 0.1f, 0.1f, 1});
  b.unlockText = b.ui.Label("UnlockText", u, {74, 30}, {290, 44}, "New car unlocked", 19, {0.1f, 0.1f, 0.1f, 1});
  b.ui.Label("UnlockHint", u, {74, 8}, {290, 24}, "Choose it under Vehicles in the main menu", 13, {0.2f, 0.2f, 0.2f, 1});
  Button* ok = b.ui.Action("UnlockOkButton", u, {370, 20}, {66, 44}, "OK", kPanel, 17);
  ok->onClick.AddBoundListener(tracker, [](GameTracker& t) {
    // The slide is looked up at the click, and nothing happens if it is gone.
    if (MenuSlide* slide = t.unlockDisplay.Get()) slide->SlideMenu(false);
  });
  unlock->SetActive(false);
}

}  // namespace

void ResultScreen::Build(MainSceneBuild& b) {
  Result(b);
  // Result stores the slide in the tracker, so it must run first; the screen's root is the object
  // that slide sits on.
  root = &b.screen.tracker->menuSlide->gameObject();
  controls = b.controls;
  runner = b.code;
}

// An active panel is not enough: after a retry it may still be sliding away while the runner is
// enabled again, and that counts as left. Without a runner the answer is false.
bool ResultScreen::IsShown() const {
  const CarCode* code = runner.Get();
  return Screen::IsShown() && code && !code->Enabled();
}

// Retries the road instead of opening the parent screen, and does nothing once the run controls
// are gone.
void ResultScreen::Back(Screens&) {
  if (RunControls* c = controls.Get()) c->RetryLevel();
}

}  // namespace voltrix::screens
