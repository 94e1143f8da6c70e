#include "presentation/screens/daily_screen.h"

#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "online/daily_challenge_online.h"
#include "online/online_services.h"
#include "platform/audio/audio_source.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/challenge_mode.h"
#include "runs/daily_challenge.h"
#include "runs/game_tracker.h"
#include "runs/level_select.h"
#include "services/ads.h"

namespace voltrix::screens {

namespace {

// Shows `panel`'s look exactly while `leader` is shown (a label's backing box).
class ShownWith final : public Component {
 public:
  VOLTRIX_COMPONENT(ShownWith)
  Handle<GameObject> leader;
  Handle<GameObject> panel;
  float alpha = -1.0f;
  void LateUpdate() override {
    UiImage* look = panel ? panel->GetComponent<UiImage>() : nullptr;
    if (!look) return;
    if (alpha < 0.0f) alpha = look->color.a;
    const GameObject* l = leader.Get();
    look->color.a = l && l->ActiveSelf() ? alpha : 0.0f;
  }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "leader", leader);
    Field(v, "panel", panel);
  }
};

// Four award icons in a row with their two captions: the finish's one, the success's three.
struct AwardRow {
  UiImage* icons[4];
  Text* finishCaption;
  Text* successCaption;
};

AwardRow Awards(Ui& ui, Transform* parent, glm::vec2 at, const std::string& prefix) {
  AwardRow row{};
  for (int i = 0; i < 4; ++i) {
    const float x = at.x + (i == 0 ? 0.0f : 40.0f + 56.0f * static_cast<float>(i));
    GameObject* icon = ui.Box(prefix + "Award" + std::to_string(i + 1), parent, {x, at.y + 26}, {44, 44}, kNoAward, 22);
    ui.Symbol(prefix + "AwardStar" + std::to_string(i + 1), &icon->transform(), {6, 6}, 32, "icon_star", kInk);
    row.icons[i] = icon->GetComponent<UiImage>();
  }
  row.finishCaption = ui.Label(prefix + "Award1Text", parent, {at.x - 20, at.y}, {84, 22}, "Finished", 13, kNoAwardText,
                               {0.5f, 0.5f});
  row.successCaption = ui.Label(prefix + "Award2Text", parent, {at.x + 96, at.y}, {160, 22}, "Success", 13,
                                kNoAwardText, {0.5f, 0.5f});
  return row;
}

}  // namespace

// Holds the online panel while the game's own server starts, then lets it ask, or hands over to
// the device's own challenge if the server could not start or the player chose it over an error.
class OnlineDailyStart final : public Component {
 public:
  VOLTRIX_COMPONENT(OnlineDailyStart)
  Handle<DailyChallengeOnline> online;
  Handle<GameObject> onlinePanel;
  Handle<GameObject> offlinePanel;
  bool waiting = false;
  // Set by "Play Offline": the way back from a run returns to the device's own challenge, until
  // the player leaves the screen.
  bool offlineChosen = false;

  void ShowOffline() {
    SetShown(onlinePanel, false);
    SetShown(offlinePanel, true);
  }
  void PlayOffline() {
    offlineChosen = true;
    ShowOffline();
  }
  void Leave() { offlineChosen = false; }

  void Update() override {
    if (!waiting || OnlineServices::Current() == OnlineServices::State::Starting) return;
    waiting = false;
    DailyChallengeOnline* screen = online.Get();
    if (!screen) return;
    if (OnlineServices::IsReady()) {
      screen->getTrackURL = OnlineServices::Address(OnlineServices::kDailyPath);
      screen->SetEnabled(true);
    } else {
      ShowOffline();
    }
  }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "online", online);
    Field(v, "onlinePanel", onlinePanel);
    Field(v, "offlinePanel", offlinePanel);
    Field(v, "waiting", waiting);
    Field(v, "offlineChosen", offlineChosen);
  }
};

void DailyScreen::Build(MainSceneBuild& b) {
  GameObject* holder = b.ui.Panel("daily-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  holder->SetActive(false);
  root = holder;
  BuildOffline(b, &holder->transform());
  BuildOnline(b, &holder->transform());
}

void DailyScreen::BuildOffline(MainSceneBuild& b, Transform* holder) {
  GameObject* box = b.ui.Box("DailyPanel", b.Pinned(holder, {0.5f, 0.5f}), {340, 120}, {600, 480}, kPanel, 12);
  Transform* p = &box->transform();
  b.ui.Label("DailyTitle", p, {30, 420}, {540, 44}, "DAILY CHALLENGE", 30, kGold);
  // On the panel, not the screen: it only draws the day's road while the device's own challenge shows.
  DailyChallenge* d = box->AddComponent<DailyChallenge>();
  d->levelPackText = b.ui.Label("DailyPack", p, {30, 386}, {540, 30}, "", 18, kMuted);
  d->levelText = b.ui.Label("DailyRoad", p, {30, 350}, {540, 36}, "", 26, kWhite);
  DailyTime* left = box->AddComponent<DailyTime>();
  left->displayAdd = "Next challenge in ";
  left->display = b.ui.Label("DailyTimeLeft", p, {30, 318}, {540, 28}, "", 16, kMuted);
  d->readyText = b.ui.Label("DailyReady", p, {30, 228}, {540, 84}, "", 26, kWhite, {0.5f, 0.5f});
  b.ui.Label("DailyTimeCaption", p, {30, 180}, {100, 30}, "Time", 17, kMuted);
  d->completeTime = b.ui.Label("DailyCompleteTime", p, {130, 180}, {140, 30}, "-", 20, kWhite);
  b.ui.Label("DailyCommandsCaption", p, {290, 180}, {120, 30}, "Commands", 17, kMuted);
  d->completeCommands = b.ui.Label("DailyCompleteCommands", p, {410, 180}, {120, 30}, "-", 20, kWhite);
  const AwardRow awards = Awards(b.ui, p, {60, 100}, "Daily");
  d->award1 = awards.icons[0];
  d->award2 = awards.icons[1];
  d->award3 = awards.icons[2];
  d->award4 = awards.icons[3];
  d->award1Text = awards.finishCaption;
  d->award2Text = awards.successCaption;
  Button* back = b.ui.Action("DailyBackButton", p, {30, 24}, {160, 56}, "Back", kButton, 20);
  d->backButton = &back->gameObject();
  Button* play = b.ui.Action("DailyPlayButton", p, {380, 24}, {190, 56}, "Play", kGo, 22);
  d->playButton = &play->gameObject();
  Button* again = b.ui.Action("DailyTryAgainButton", p, {380, 24}, {190, 56}, "Try again", kGo, 20);
  d->tryAgainButton = &again->gameObject();
  again->gameObject().SetActive(false);
  // Pressed by the count-down, never by the player.
  Button* realPlay = b.ui.Action("DailyRealPlayButton", p, {0, 0}, {1, 1}, "", kPanel);
  realPlay->gameObject().SetActive(false);
  d->realPlayButton = realPlay;
  d->carCode = b.code;
  d->trackBuilder = b.screen.level.builder;
  d->levelSelect = b.screen.select;
  d->ads = b.ads;
  d->beeper = b.beeper;
  daily = d;

  play->onClick.AddListener(d, &DailyChallenge::StartRun);
  again->onClick.AddListener(d, &DailyChallenge::RestartRun);
  back->onClick.AddBoundListener(b.screens, [d = Handle<DailyChallenge>(d)](Screens& s) {
    if (DailyChallenge* each = d.Get()) each->GoBack();
    s.Open("main-menu");
  });
}

void DailyScreen::BuildOnline(MainSceneBuild& b, Transform* holder) {
  GameObject* box = b.ui.Box("DailyOnlinePanel", b.Pinned(holder, {0.5f, 0.5f}), {340, 120}, {600, 480}, kPanel, 12);
  box->SetActive(false);
  Transform* p = &box->transform();
  b.ui.Label("DailyOnlineTitle", p, {30, 420}, {540, 44}, "DAILY CHALLENGE", 30, kGold);
  DailyChallengeOnline* d = box->AddComponent<DailyChallengeOnline>();
  d->levelPackText = b.ui.Label("DailyOnlinePack", p, {30, 386}, {540, 30}, "", 18, kMuted);
  d->levelText = b.ui.Label("DailyOnlineRoad", p, {30, 350}, {540, 36}, "", 26, kWhite);
  DailyTime* left = box->AddComponent<DailyTime>();
  left->displayAdd = "Next challenge in ";
  left->display = b.ui.Label("DailyOnlineTimeLeft", p, {30, 318}, {540, 28}, "", 16, kMuted);
  d->timeTracker = left;
  b.ui.Label("DailyOnlineNote", p, {30, 292}, {540, 24}, "The same road for every player today", 14, kMuted);
  d->readyText = b.ui.Label("DailyOnlineReady", p, {30, 212}, {540, 84}, "", 24, kWhite, {0.5f, 0.5f});
  // The day's stored result, once this challenge is finished.
  GameObject* score = b.ui.Panel("DailyOnlineScore", p, {30, 160}, {540, 50});
  Transform* sc = &score->transform();
  b.ui.Label("DailyOnlineTimeCaption", sc, {0, 10}, {100, 30}, "Time", 17, kMuted);
  d->completeTime = b.ui.Label("DailyOnlineCompleteTime", sc, {100, 10}, {140, 30}, "", 20, kWhite);
  b.ui.Label("DailyOnlineCommandsCaption", sc, {260, 10}, {120, 30}, "Commands", 17, kMuted);
  d->completeCommands = b.ui.Label("DailyOnlineCompleteCommands", sc, {380, 10}, {120, 30}, "", 20, kWhite);
  score->SetActive(false);
  d->scoreInfo = score;
  // The request under way, an error, or the update notice, over the middle of the panel.
  GameObject* message = b.ui.Box("DailyOnlineMessage", p, {30, 96}, {540, 186}, kPanelLight, 10);
  d->messageText = b.ui.Label("DailyOnlineMessageText", &message->transform(), {20, 10}, {500, 166}, "", 18, kWhite,
                              {0.5f, 0.5f});
  message->SetActive(false);
  d->messageBox = message;
  Button* back = b.ui.Action("DailyOnlineBackButton", p, {30, 24}, {160, 56}, "Back", kButton, 20);
  Button* play = b.ui.Action("DailyOnlinePlayButton", p, {380, 24}, {190, 56}, "Play", kGo, 22);
  d->playButton = &play->gameObject();
  // The ways on from an error, in the row of the buttons they stand in for.
  Button* retry = b.ui.Action("DailyOnlineRetryButton", p, {210, 24}, {150, 56}, "Retry", kButton, 20);
  retry->gameObject().SetActive(false);
  d->retryButton = &retry->gameObject();
  Button* offline = b.ui.Action("DailyOnlineOfflineButton", p, {380, 24}, {190, 56}, "Play Offline", kGo, 20);
  offline->gameObject().SetActive(false);
  d->offlineButton = &offline->gameObject();
  // Pressed by the count-down, never by the player.
  Button* realPlay = b.ui.Action("DailyOnlineRealPlayButton", p, {0, 0}, {1, 1}, "", kPanel);
  realPlay->gameObject().SetActive(false);
  d->realPlayButton = realPlay;
  d->carCode = b.code;
  d->trackBuilder = b.screen.level.builder;
  d->beeper = b.beeper;
  online = d;

  OnlineDailyStart* start = holder->gameObject().AddComponent<OnlineDailyStart>();
  start->online = d;
  start->onlinePanel = box;
  if (DailyChallenge* own = daily.Get()) {
    start->offlinePanel = &own->gameObject();
    if (GameObject* ownBack = own->backButton.Get())
      if (Button* button = ownBack->GetComponent<Button>()) button->onClick.AddListener(start, &OnlineDailyStart::Leave);
  }
  starter = start;

  play->onClick.AddListener(d, &DailyChallengeOnline::StartRun);
  retry->onClick.AddListener(d, &DailyChallengeOnline::Retry);
  offline->onClick.AddListener(start, &OnlineDailyStart::PlayOffline);
  back->onClick.AddBoundListener(b.screens, [d = Handle<DailyChallengeOnline>(d)](Screens& s) {
    if (DailyChallengeOnline* each = d.Get()) each->GoBack();
    s.Open("main-menu");
  });
}

void DailyScreen::Connect(MainSceneBuild& b) {
  GameTracker* tracker = b.screen.tracker;
  ChallengeMode* c = b.root->gameObject().AddComponent<ChallengeMode>();
  challenge = c;
  c->tracker = tracker;
  c->carCode = b.code;
  c->trackBuilder = b.screen.level.builder;
  c->levelSelect = b.screen.select;
  c->ads = b.ads;
  c->beeper = b.beeper;
  c->UseDefaultSounds();
  tracker->challenge = c;
  // The clock, over the level and run screens alike, beside the way to the roads.
  GameObject* clock = b.ui.Box("ChallengeClock", b.Pinned(b.root, {1, 1}), {924, 648}, {170, 60}, kPanel, 10);
  c->challengeTimerText = b.ui.Label("ChallengeTimerText", &clock->transform(), {0, 0}, {170, 60}, "", 32, kWhite,
                                     {0.5f, 0.5f});
  // StartChallengeMode shows the label; its panel comes and goes with it.
  ShownWith* follows = clock->AddComponent<ShownWith>();
  follows->leader = &c->challengeTimerText->gameObject();
  follows->panel = clock;
  c->challengeTimerText->gameObject().SetActive(false);
  // Once the clock has run out the run under way is the result: it can no longer be stopped.
  c->stopSimulationButton = Find("stopSimulationButton");

  // On the result screen: the challenge's awards over the road's goal lines, and its buttons
  // over the road's.
  GameObject* result = &tracker->menuSlide->gameObject();
  Transform* r = &result->transform();
  GameObject* awards = b.ui.Box("ChallengeAwards", r, {20, 150}, {460, 160}, {kPanel.r, kPanel.g, kPanel.b, 1.0f}, 10);
  const AwardRow row = Awards(b.ui, &awards->transform(), {70, 40}, "Challenge");
  c->challengeAward1 = row.icons[0];
  c->challengeAward2 = row.icons[1];
  c->challengeAward3 = row.icons[2];
  c->challengeAward4 = row.icons[3];
  c->challengeAward1Text = row.finishCaption;
  c->challengeAward2Text = row.successCaption;
  b.ui.Label("ChallengeAwardsTitle", &awards->transform(), {0, 120}, {460, 30}, "CHALLENGE", 18, kGold, {0.5f, 0.5f});
  UiImage* glow1 = b.ui.Glow("ChallengeGlow1", &awards->transform(), {92, 88}, 64);
  c->challengePulse1 = b.ui.Pulse(row.icons[0]->gameObject(), glow1, 0.6f, 0.8f);
  UiImage* glow2 = b.ui.Glow("ChallengeGlow2", &awards->transform(), {188, 88}, 64);
  c->challengeExtraPulse1 = b.ui.Pulse(row.icons[1]->gameObject(), glow2, 0.6f, 0.8f);
  UiImage* glow3 = b.ui.Glow("ChallengeGlow3", &awards->transform(), {244, 88}, 64);
  c->challengeExtraPulse2 = b.ui.Pulse(row.icons[2]->gameObject(), glow3, 0.6f, 0.8f);
  UiImage* glow4 = b.ui.Glow("ChallengeGlow4", &awards->transform(), {300, 88}, 64);
  c->challengePulse2 = b.ui.Pulse(row.icons[3]->gameObject(), glow4, 0.6f, 0.8f);
  awards->SetActive(false);
  c->challengeAwards = awards;

  GameObject* buttons = b.ui.Box("ChallengeButtons", r, {0, 0}, {500, 80}, {kPanel.r, kPanel.g, kPanel.b, 1.0f}, 10);
  Button* retry = b.ui.Action("ChallengeRetryButton", &buttons->transform(), {24, 16}, {250, 48}, "Retry (advert)",
                              kButton, 18);
  retry->onClick.AddListener(c, &ChallengeMode::RetryChallenge);
  Button* toDaily = b.ui.Action("ChallengeDailyButton", &buttons->transform(), {296, 16}, {180, 48}, "Daily", kGo, 20);
  toDaily->onClick.AddBoundListener(b.screens, [c = Handle<ChallengeMode>(c), code = Handle<CarCode>(b.code),
                                                 tracker = Handle<GameTracker>(tracker)](Screens& s) {
    // Out of the challenge: the result and the run go, the level screen's own buttons come back.
    if (ChallengeMode* mode = c.Get()) {
      mode->challengeMode = false;
      if (GameObject* panel = mode->challengeAwards.Get()) panel->SetActive(false);
      if (GameObject* panel = mode->challengeRetryButton.Get()) panel->SetActive(false);
      if (Text* clockText = mode->challengeTimerText.Get()) clockText->gameObject().SetActive(false);
      if (GameObject* next = mode->nextButton.Get()) next->SetActive(true);
      if (Text* heading = mode->resultHeading.Get()) heading->text = "ROAD COMPLETE";
    }
    if (GameTracker* t = tracker.Get())
      if (MenuSlide* slide = t->menuSlide.Get()) slide->SlideMenu(false);
    if (CarCode* runner = code.Get()) {
      runner->SetEnabled(true);
      runner->StopProgram();
      runner->ClearProgram();
    }
    // Through the main menu, which puts the level screen's controls away.
    s.Open("main-menu");
    s.Open("daily");
  });
  buttons->SetActive(false);
  c->challengeRetryButton = buttons;
  c->nextButton = tracker->nextButton;
  if (Transform* heading = r->Find("ResultHeading")) c->resultHeading = heading->gameObject().GetComponent<Text>();

  // The count-down's end opens the level screen on the day's road, against the clock.
  if (DailyChallenge* d = daily.Get())
    d->realPlayButton->onClick.AddBoundListener(b.screens, [c = Handle<ChallengeMode>(c)](Screens& s) {
      s.Open("level");
      if (ChallengeMode* mode = c.Get()) mode->StartChallengeMode();
    });
  // The service's road: the level selection follows it first (its lines, its forced vehicle),
  // as the device's own challenge has it follow the drawn road.
  if (DailyChallengeOnline* d = online.Get())
    if (Button* realPlay = d->realPlayButton.Get())
      realPlay->onClick.AddBoundListener(
          b.screens, [c = Handle<ChallengeMode>(c), select = Handle<LevelSelect>(b.screen.select)](Screens& s) {
            if (LevelSelect* selection = select.Get()) selection->SetInfo();
            s.Open("level");
            if (ChallengeMode* mode = c.Get()) mode->StartChallengeMode();
          });
}

void DailyScreen::Show() {
  GameObject* offlinePanel = daily ? &daily->gameObject() : nullptr;
  DailyChallengeOnline* d = online.Get();
  OnlineDailyStart* start = starter.Get();
  const OnlineServices::State state = OnlineServices::Current();
  const bool useOnline = d && state != OnlineServices::State::Off && !(start && start->offlineChosen);
  if (offlinePanel) offlinePanel->SetActive(!useOnline);
  if (start) start->waiting = false;
  if (useOnline) {
    d->getTrackURL = OnlineServices::Address(OnlineServices::kDailyPath);
    // While the game's own server starts, the panel says it is asking and waits for the address.
    const bool starting = state == OnlineServices::State::Starting;
    d->SetEnabled(!starting);
    if (starting) {
      SetShown(d->messageBox, true);
      SetText(d->messageText, DailyChallengeOnline::kGettingChallenge);
      if (start) start->waiting = true;
    }
  }
  if (d) d->gameObject().SetActive(useOnline);
  SetRootShown(true);
}

void DailyScreen::Back(Screens& screens) {
  if (DailyChallengeOnline* o = online.Get(); o && o->gameObject().ActiveSelf()) {
    o->GoBack();
    screens.Open("main-menu");
    return;
  }
  DailyChallenge* d = daily.Get();
  // While "Ready" 3 2 1 runs the way back is closed, as its button is.
  if (d && d->backButton && !d->backButton->ActiveSelf()) return;
  if (OnlineDailyStart* start = starter.Get()) start->Leave();
  if (d) d->GoBack();
  screens.Open("main-menu");
}

}  // namespace voltrix::screens
