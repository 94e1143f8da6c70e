/*
 * Builds the menus between roads and hands each widget to the component that works with it at run
 * time. Build calls Menus, which makes the panel over the whole canvas and the LevelMenu, then
 * AwardTotal and RoadChoice inside it; RoadChoice writes into b.menu, so the LevelMenu has to
 * exist by then. Results travel through b: the menu, its root and the LevelSelect are stored there
 * for later steps. The buttons lead into LevelMenu, which holds the cameras, the tracker and the
 * car code it needs.
 */
#include "presentation/screens/roads_screen.h"

#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "effects/cam_follow.h"
#include "runs/level_select.h"
#include "effects/pulse_ui.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/awards_display.h"
#include "runs/game_tracker.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::screens {

namespace {

// Top right: the player's award total, announced with a jingle and a glow when it has grown.
void AwardTotal(MainSceneBuild& b, Transform* parent) {
  GameObject* total = b.ui.Box("AwardsTotal", parent, {1108, 652}, {160, 56}, kPanel, 10);
  Transform* t = &total->transform();
  UiImage* star = b.ui.Symbol("AwardsStar", t, {10, 8}, 40, "icon_star", kGold);
  UiImage* glow = b.ui.Glow("AwardsGlow", t, {30, 28}, 72);
  AwardsDisplay* display = total->AddComponent<AwardsDisplay>();
  display->awardText = b.ui.Label("AwardsCount", t, {58, 0}, {94, 56}, "0", 26, kWhite);
  display->awardPulse = b.ui.Pulse(star->gameObject(), glow, 0.8f, 1.2f);
  AudioSource* jingle = total->AddComponent<AudioSource>();
  jingle->clip = SynthWinJingle();
  jingle->SetVolume(kMenuSoundVolume);
  display->jingleSource = jingle;
}

// The level selection: the road's name and place in its pack, the records, the goals with
// their awards, the ring of roads, and the ways on.
void RoadChoice(MainSceneBuild& b, Transform* parent) {
  GameObject* panel = b.ui.Box("LevelSelectPanel", parent, {12, 12}, {300, 696}, kPanel, 10);
  Transform* p = &panel->transform();
  LevelSelect* select = panel->AddComponent<LevelSelect>();
  // The builder, car code, selector and cameras are taken from b here and now, so they have to be
  // filled in before this runs; a later change in b does not reach the component.
  select->trackBuilder = b.screen.level.builder;
  select->carCode = b.code;
  select->selectVehicle = b.screen.selector;
  select->selectCam = b.screen.runCamera;
  select->targetCam = b.levelCam;
  select->levelViewCam = b.screen.level.camera;
  select->noAwardTextColor = kNoAwardText;
  select->noAwardColor = kNoAward;
  select->awardColor = kGold;
  b.ui.Label("LevelSelectHeading", p, {14, 652}, {272, 32}, "CHOOSE A ROAD", 15, kMuted);
  select->levelTitle = b.ui.Label("LevelTitle", p, {14, 612}, {272, 40}, "", 26, kWhite);
  Button* previous = b.ui.Action("PreviousRoad", p, {14, 556}, {52, 48}, "<", kButton, 24);
  // A bound listener is used because the click has to carry a step, -1 here and 1 for the next
  // button; a plain member pointer, as for PlayRoad below, has no place for it.
  previous->onClick.AddBoundListener(b.menu, [](LevelMenu& each) { each.StepRoad(-1); });
  // The label fills the gap between the two arrows: the left one ends at 14 + 52 = 66, the label
  // covers 70 to 230, and the right one starts at 234.
  b.menu->packLabel = b.ui.Label("PackLabel", p, {70, 556}, {160, 48}, "", 15, kMuted, {0.5f, 0.5f});
  Button* next = b.ui.Action("NextRoad", p, {234, 556}, {52, 48}, ">", kButton, 24);
  next->onClick.AddBoundListener(b.menu, [](LevelMenu& each) { each.StepRoad(1); });
  b.ui.Label("BestTimeCaption", p, {14, 508}, {150, 30}, "Best time", 17, kMuted);
  // The value ends at 164 + 122 = 286, the same right edge as the full-width lines (14 + 272).
  select->bestTime = b.ui.Label("BestTime", p, {164, 508}, {122, 30}, "", 19, kWhite, {1.0f, 0.5f});
  b.ui.Label("LeastCommandsCaption", p, {14, 474}, {150, 30}, "Least commands", 17, kMuted);
  select->leastCommands = b.ui.Label("LeastCommands", p, {164, 474}, {122, 30}, "", 19, kWhite, {1.0f, 0.5f});
  b.ui.Label("GoalsHeading", p, {14, 428}, {272, 28}, "GOALS", 15, kMuted);
  // GoalRow sets the two handles passed last, and the rows are 44 apart (384, 340, 296).
  GoalRow(b.ui, p, "SelectGoal1", {14, 384}, 226, 15, select->award1, select->completeGoal);
  GoalRow(b.ui, p, "SelectGoal2", {14, 340}, 226, 15, select->award2, select->timeGoal);
  GoalRow(b.ui, p, "SelectGoal3", {14, 296}, 226, 15, select->award3, select->commandGoal);
  // Written after GoalRow, which makes the label. The time and command goals get no text here.
  select->completeGoal->text = "Complete the road";
  b.ui.Label("VehicleCaption", p, {14, 236}, {272, 26}, "CAR", 15, kMuted);
  b.menu->vehicleLabel = b.ui.Label("VehicleLine", p, {14, 200}, {272, 34}, "", 18, kWhite);
  b.menu->catalogue = b.catalogue;
  Button* play = b.ui.Action("PlayRoadButton", p, {14, 96}, {272, 64}, "Play this road", kGo, 22);
  play->onClick.AddListener(b.menu, &LevelMenu::PlayRoad);
  Button* packs = b.ui.Action("PacksButton", p, {14, 24}, {272, 52}, "Level packs", kButton, 18);
  packs->onClick.AddListener(b.menu, &LevelMenu::OpenPacks);
  // One LevelSelect is shared by the screen parts, the tracker and the menu. RoadsScreen::Build
  // reads roadChoice back as its root, so it has to be set here.
  b.screen.select = select;
  b.screen.tracker->levelSelect = select;
  b.menu->select = select;
  b.menu->roadChoice = panel;
}

// The menus between roads: the award total, the level selection and the pack choice, on the
// left beside the road shown in the world.
void Menus(MainSceneBuild& b) {
  GameObject* menus = b.ui.Panel("Menus", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  // Hidden before anything is put in, so nothing under it starts before it is first shown.
  menus->SetActive(false);
  menus->AddComponent<CanvasHolder>()->fill = true;
  Transform* m = &menus->transform();
  b.menusRoot = m;
  // The LevelMenu sits on the root's object and not on the menus panel, so switching that panel
  // off does not switch the component off with it.
  b.menu = b.root->gameObject().AddComponent<LevelMenu>();
  b.menu->trackBuilder = b.screen.level.builder;
  b.menu->runner = b.code;
  b.menu->tracker = b.screen.tracker;
  b.menu->runCamera = b.screen.runCamera;
  b.menu->levelCam = b.levelCam;
  b.menu->selectVehicle = b.screen.selector;
  b.menu->menus = menus;
  b.menu->levelScreen = &b.editorRoot->gameObject();
  b.screen.menu = b.menu;
  b.roadsButton->onClick.AddListener(b.menu, &LevelMenu::OpenRoads);
  AwardTotal(b, b.Pinned(m, {1, 1}));
  RoadChoice(b, b.Pinned(m, {0, 1}));
}

}  // namespace

// Menus comes first because menu and root are both read from what it leaves behind. The root is
// the road selection panel, so IsShown is true only while that panel and the menus panel above it
// are both active.
void RoadsScreen::Build(MainSceneBuild& b) {
  Menus(b);
  menu = b.menu;
  root = menu->roadChoice.Get();
}

// Goes through LevelMenu because activating the root alone would not be enough: its parent, the
// menus panel, starts hidden too. Does nothing once the menu is gone.
void RoadsScreen::Show() {
  if (LevelMenu* m = menu.Get()) m->OpenRoads();
}

}  // namespace voltrix::screens
