#include "presentation/screens/versus_screen.h"

#include <string>

#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "levels/level_catalogue.h"
#include "levels/part_components.h"
#include "levels/track_builder.h"
#include "online/multiplayer.h"
#include "online/online_wire.h"
#include "online/opponent_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/transform.h"
#include "platform/prefs/prefs.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"
#include "platform/widgets/ui_image.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/level_select.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::screens {

namespace {

// The name plates of the versus screen: where they rest off the screen, how far they slide in.
constexpr glm::vec2 kPlateSize{470, 110};
constexpr float kPlateTravel = 720.0f;
constexpr float kVsPulseTime = 0.5f;
constexpr float kVsPulseScale = 1.2f;

// Shows `follower` exactly while `leader` is shown (a label's backing box, a panel's twin).
class ShownLike final : public Component {
 public:
  VOLTRIX_COMPONENT(ShownLike)
  Handle<GameObject> leader;
  Handle<GameObject> follower;
  void LateUpdate() override {
    const GameObject* l = leader.Get();
    GameObject* f = follower.Get();
    if (f && l && f->ActiveSelf() != l->ActiveSelf()) f->SetActive(l->ActiveSelf());
  }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "leader", leader);
    Field(v, "follower", follower);
  }
};

// A label drawn on a box of its own (the box and the text are one object).
Text* BoxedLabel(Ui& ui, const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size,
                 glm::vec4 colour, const std::string& text, int fontSize) {
  GameObject* box = ui.Box(name, parent, at, size, colour, 10);
  Text* label = box->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = kWhite;
  box->AddComponent<TextAlign>()->align = {0.5f, 0.5f};
  return label;
}

// A versus plate: a caption over the name, sliding in from one side.
MenuSlide* Plate(MainSceneBuild& b, Transform* parent, const std::string& name, glm::vec2 at, float travel,
                 const std::string& caption, glm::vec4 colour, Handle<Text>& nameLabel) {
  GameObject* plate = b.ui.Box(name, parent, at, kPlateSize, colour, 14);
  Transform* p = &plate->transform();
  b.ui.Label(name + "Caption", p, {20, 70}, {430, 30}, caption, 16, kInk);
  nameLabel = b.ui.Label(name + "Name", p, {20, 12}, {430, 56}, "", 34, kInk);
  MenuSlide* slide = b.ui.Slide(*plate, {travel, 0, 0}, false);
  slide->slideTime = 0.45f;
  plate->SetActive(false);
  return slide;
}

}  // namespace

void VersusScreen::Build(MainSceneBuild& b) {
  // The opponent's side of a race is a scene of its own, composed from the same content.
  RegisterOpponentScene(std::make_shared<const GameContent>(b.content));
  Multiplayer* race = b.root->gameObject().AddComponent<Multiplayer>();
  multiplayer = race;

  // The Multiplayer screen: the race name, the tally and the way in.
  GameObject* holder = b.ui.Panel("versus-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  holder->SetActive(false);
  root = holder;
  GameObject* box = b.ui.Box("MultiplayerPanel", b.Pinned(&holder->transform(), {0.5f, 0.5f}), {340, 130}, {600, 460},
                             kPanel, 12);
  Transform* p = &box->transform();
  b.ui.Label("MultiplayerTitle", p, {30, 396}, {540, 48}, "MULTIPLAYER", 30, kGold);
  b.ui.Label("MultiplayerIntro", p, {30, 340}, {540, 52},
             "Race another player's best run on a road, car class against car class.\n"
             "The clock runs from the count-down: your writing time counts too.",
             15, kMuted);
  b.ui.Label("UserNameCaption", p, {30, 300}, {540, 26}, "Race name", 16, kMuted);
  GameObject* fieldObject = b.ui.Box("UserName", p, {30, 248}, {540, 50}, kPanelLight, 8);
  TextInput* field = fieldObject->AddComponent<TextInput>();
  field->maxLength = kMaxRaceNameCharacters;
  field->fontSize = 22;
  field->color = kWhite;
  field->placeholder = "Your race name";
  race->userName = field;
  field->onSubmit.AddBoundListener(race, [](Multiplayer& m, const std::string&) { static_cast<void>(m.SaveUserName()); });
  race->userNameProblem = b.ui.Label("UserNameProblem", p, {30, 218}, {540, 26}, "", 15, kStop);
  b.ui.Label("WinsCaption", p, {30, 160}, {120, 44}, "Wins", 20, kMuted);
  race->wins = b.ui.Label("MultiplayerWins", p, {150, 160}, {100, 44}, "0", 28, kGo);
  b.ui.Label("LossesCaption", p, {300, 160}, {130, 44}, "Losses", 20, kMuted);
  race->losses = b.ui.Label("MultiplayerLosses", p, {430, 160}, {100, 44}, "0", 28, kStop);
  Button* back = b.ui.Action("VersusBackButton", p, {30, 30}, {200, 60}, "Back", kButton, 20);
  back->onClick.AddBoundListener(b.screens, [](Screens& s) { s.Open("main-menu"); });
  Button* play = b.ui.Action("RacePlayButton", p, {330, 30}, {240, 60}, "Play", kGo, 24);
  play->onClick.AddBoundListener(b.screens, [race = Handle<Multiplayer>(race)](Screens& s) {
    Multiplayer* m = race.Get();
    if (!m) return;
    m->Play();
    // On to the pack choice, as the main menu's Play, unless the name was refused.
    if (m->playing) s.Open("packs");
  });

  // "Finding Player", over the level selection.
  GameObject* finding = b.ui.Box("FindingPlayer", b.Pinned(b.root, {0.5f, 0.5f}), {390, 250}, {500, 220}, kPanel, 14);
  race->findingPlayerText = b.ui.Label("FindingPlayerText", &finding->transform(), {20, 20}, {460, 180}, "", 21, kWhite,
                                       {0.5f, 0.5f});
  finding->SetActive(false);
  race->findingPlayer = finding;

  // The versus screen: the names slide in from both sides, "VS" pulses, the count-down runs.
  GameObject* versus = b.ui.Panel("VersusMenu", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  versus->AddComponent<CanvasHolder>()->fill = true;
  versus->AddComponent<UiImage>()->color = {0.02f, 0.03f, 0.05f, 0.78f};
  Transform* middle = b.Pinned(&versus->transform(), {0.5f, 0.5f});
  race->youSlide = Plate(b, middle, "YouPlate", {160 - kPlateTravel, 430}, kPlateTravel, "YOU", kAccent, race->vsYou);
  race->themSlide = Plate(b, middle, "ThemPlate", {650 + kPlateTravel, 180}, -kPlateTravel, "OPPONENT", kGold,
                          race->vsThem);
  GameObject* vs = b.ui.Panel("VersusVs", middle, {560, 320}, {160, 90});
  Text* vsLabel = vs->AddComponent<Text>();
  vsLabel->text = "VS";
  vsLabel->fontSize = 64;
  vsLabel->color = kWhite;
  vs->AddComponent<TextAlign>()->align = {0.5f, 0.5f};
  UiImage* glow = b.ui.Glow("VersusGlow", middle, {640, 365}, 200);
  race->vsPulse = b.ui.Pulse(*vs, glow, kVsPulseTime, kVsPulseScale);
  race->vsCountdown = b.ui.Label("VersusCountdown", middle, {440, 40}, {400, 110}, "", 72, kWhite, {0.5f, 0.5f});
  Button* realPlay = b.ui.Action("VersusRealPlayButton", middle, {0, 0}, {1, 1}, "", kPanel);
  realPlay->gameObject().SetActive(false);
  // The count-down's end opens the level screen on the race's road.
  realPlay->onClick.AddBoundListener(b.screens, [](Screens& s) { s.Open("level"); });
  race->realPlayButton = realPlay;
  versus->SetActive(false);
  race->vsMenu = versus;
  race->beeper = b.beeper;
  race->vsClip = SynthWinJingle();

  race->mainController = b.catalogue;
  race->mainCarCode = b.code;
  race->gameTracker = b.screen.tracker;
  race->mainTrackBuilder = b.screen.level.builder;
  race->levelScreen = &b.editorRoot->gameObject();
}

void VersusScreen::Connect(MainSceneBuild& b) {
  Multiplayer* race = multiplayer.Get();
  GameTracker* tracker = b.screen.tracker;
  tracker->multiplayerHandler = race;
  tracker->UseDefaultSounds();
  if (Transform* found = b.root->Find("MainMenu")) race->mainMenu = &found->gameObject();

  // The level selection in race mode: its goals and records and its play button give way to
  // the race button.
  LevelSelect* select = b.screen.select;
  Transform* panel = &select->gameObject().transform();
  GameObject* awards = b.ui.Panel("LevelAwards", panel, {0, 0}, {300, 696});
  for (const char* name : {"BestTimeCaption", "BestTime", "LeastCommandsCaption", "LeastCommands", "GoalsHeading",
                           "SelectGoal1Icon", "SelectGoal1Line", "SelectGoal2Icon", "SelectGoal2Line",
                           "SelectGoal3Icon", "SelectGoal3Line"})
    if (Transform* part = panel->Find(name)) part->SetParent(&awards->transform(), false);
  race->levelAwards = awards;
  if (Transform* play = panel->Find("PlayRoadButton")) race->levelPlay = &play->gameObject();
  GameObject* racing = b.ui.Panel("RacePanel", panel, {0, 0}, {300, 696});
  Transform* r = &racing->transform();
  b.ui.Label("RaceHeading", r, {14, 428}, {272, 28}, "RACE", 15, kMuted);
  b.ui.Label("RaceHint", r, {14, 290}, {272, 130},
             "You race the best run\nanother player uploaded\nfor this road and car class.\nWin to earn an award.",
             16, kWhite);
  Button* raceButton = b.ui.Action("RaceButton", r, {14, 96}, {272, 64}, "Race", kGo, 24);
  raceButton->onClick.AddListener(race, &Multiplayer::GetOpponent);
  racing->SetActive(false);
  race->multiPlay = racing;
  // Pack buttons of packs with a getaway road: the opponent's getaway car would be a second
  // scripted car on the road.
  TrackBuilder* builder = b.screen.level.builder;
  for (std::size_t i = 0; i < builder->levelPacks.size(); ++i) {
    const LevelPack* pack = builder->levelPacks[i].Get();
    if (!pack) continue;
    bool getaway = false;
    for (const Handle<Road>& road : pack->levels)
      if (const Road* each = road.Get(); each && each->levelGoal == static_cast<int>(Road::Goal::Takedown)) getaway = true;
    if (!getaway) continue;
    if (GameObject* card = FindInHierarchy(b.menusRoot->gameObject(), "PackButton" + std::to_string(i + 1)))
      race->copsPack.push_back(card);
  }

  // The race clock and the live gap, top right over the level and run screens.
  GameObject* clock = b.ui.Box("RaceClock", b.Pinned(b.root, {1, 1}), {924, 648}, {170, 60}, kPanel, 10);
  tracker->challengeTimerText = b.ui.Label("RaceTimerText", &clock->transform(), {0, 0}, {170, 60}, "", 32, kWhite,
                                           {0.5f, 0.5f});
  // The follower lives on the root: a hidden object's own components do not run.
  ShownLike* follows = b.root->gameObject().AddComponent<ShownLike>();
  follows->leader = &tracker->challengeTimerText->gameObject();
  follows->follower = clock;
  tracker->challengeTimerText->gameObject().SetActive(false);
  // Under the clock: a box of its own that comes and goes with the line.
  race->gapText = BoxedLabel(b.ui, "RaceGap", b.Pinned(b.root, {1, 1}), {754, 600}, {340, 40}, kPanel, "", 18);
  race->gapText->gameObject().SetActive(false);
  // Over the opponent's car, wherever the camera shows it.
  GameObject* tags = b.ui.Panel("OpponentTagHolder", &b.screen.canvas->transform(), {0, 0}, {kCanvasWidth, kCanvasHeight});
  tags->AddComponent<CanvasHolder>()->fill = true;
  // Under every panel: the run's own lines stay readable when the car is far down the road.
  tags->transform().SetAsFirstSibling();
  race->tagCanvas = tags->GetComponent<RectTransform>();
  race->nameTag = BoxedLabel(b.ui, "OpponentTag", &tags->transform(), {0, 0}, {220, 26}, {0.38f, 0.28f, 0.05f, 0.85f}, "",
                             15);
  race->nameTag->gameObject().SetActive(false);

  // The result screen's race panel, over the road's goal lines, records and buttons.
  Transform* result = &tracker->menuSlide->gameObject().transform();
  GameObject* end = b.ui.Box("RaceResult", result, {20, 80}, {460, 236}, {kPanel.r, kPanel.g, kPanel.b, 1.0f}, 10);
  Transform* e = &end->transform();
  tracker->resultText = b.ui.Label("RaceResultText", e, {0, 184}, {460, 44}, "", 32, kWhite, {0.5f, 0.5f});
  b.ui.Label("YouCaption", e, {24, 140}, {200, 26}, "YOU", 14, kMuted);
  tracker->yourNameText = b.ui.Label("YourName", e, {24, 110}, {260, 32}, "", 20, kWhite);
  tracker->yourTimeText = b.ui.Label("YourTime", e, {290, 110}, {146, 32}, "", 22, kWhite, {1.0f, 0.5f});
  b.ui.Label("ThemCaption", e, {24, 78}, {200, 26}, "OPPONENT", 14, kMuted);
  tracker->theirNameText = b.ui.Label("TheirName", e, {24, 48}, {260, 32}, "", 20, kWhite);
  tracker->theirTimeText = b.ui.Label("TheirTime", e, {290, 48}, {146, 32}, "", 22, kWhite, {1.0f, 0.5f});
  GameObject* award = b.ui.Box("RaceAward", e, {24, 6}, {36, 36}, kNoAward, 18);
  b.ui.Symbol("RaceAwardStar", &award->transform(), {4, 4}, 28, "icon_star", kInk);
  tracker->multiAward = award->GetComponent<UiImage>();
  race->awardUnlit = kNoAward;
  tracker->multiRewardText = b.ui.Label("RaceRewardText", e, {70, 6}, {300, 36}, "+1 award for the win", 16, kWhite);
  UiImage* awardGlow = b.ui.Glow("RaceAwardGlow", e, {42, 24}, 64);
  tracker->multiRewardPulse = b.ui.Pulse(*award, awardGlow, 0.6f, 0.8f);
  UiImage* winGlow = b.ui.Glow("RaceWinGlow", e, {230, 206}, 200);
  tracker->winPulse = b.ui.Pulse(tracker->resultText->gameObject(), winGlow, 0.6f, 0.6f);
  end->SetActive(false);
  tracker->multiplayerEndStuff = end;
  if (Transform* retry = result->Find("tryAgainButton")) tracker->tryAgainButton = &retry->gameObject();
  if (Transform* heading = result->Find("ResultHeading")) {
    race->resultHeading = heading->gameObject().GetComponent<Text>();
    race->roadHeading = race->resultHeading->text;
  }
  tracker->loadSavesButton = b.panels->solutionsHolder;
}

void VersusScreen::Show() {
  SetRootShown(true);
  if (Multiplayer* m = multiplayer.Get()) {
    SetText(m->wins, std::to_string(Prefs().GetInt("MultiplayerWins")));
    SetText(m->losses, std::to_string(Prefs().GetInt("MultiplayerLosses")));
  }
}

}  // namespace voltrix::screens
