#include "presentation/screens/advert_screen.h"

#include <cmath>

#include "effects/menu_slide.h"
#include "platform/audio/audio_source.h"
#include "platform/core/transform.h"
#include "platform/device/house_adverts.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "platform/widgets/ui_image.h"
#include "runs/car_code.h"
#include "runs/challenge_mode.h"
#include "runs/game_tracker.h"
#include "runs/run_controls.h"
#include "services/ads.h"
#include "services/push_notifications.h"
#include "services/screenshots.h"
#include "services/sharing_system.h"
#include "simulation/scene_creator.h"

namespace voltrix::screens {

namespace {

// What each of the game's features says about itself on its advert.
struct Feature {
  const char* name;
  const char* title;
  const char* line;
};
constexpr Feature kFeatures[] = {
    {"LockedRoad", "NEW ROADS AHEAD", "Lifts, hammers, exploding barrels and a getaway van: collect awards to open every pack."},
    {"Daily", "THE DAILY CHALLENGE", "One road a day for every player, against the clock. Four awards to win."},
    {"Multiplayer", "RACE ANOTHER PLAYER", "Your best run against someone else's program, side by side on the same road."},
};

// Keeps the advert panel in step with the house adverts: shown while one is up, its time left
// and its close control.
class AdvertPanel final : public Component {
 public:
  VOLTRIX_COMPONENT(AdvertPanel)
  Handle<HouseAdverts> house;
  Handle<GameObject> panel;
  Handle<Text> title;
  Handle<Text> line;
  Handle<Text> timeLeft;
  Handle<GameObject> closeButton;
  Handle<Text> closeCaption;

  void LateUpdate() override {
    const HouseAdverts* adverts = house.Get();
    const bool up = adverts && adverts->Showing();
    if (GameObject* p = panel.Get(); p && p->ActiveSelf() != up) p->SetActive(up);
    if (!up) return;
    for (const Feature& f : kFeatures)
      if (adverts->Feature() == f.name) {
        SetText(title, f.title);
        SetText(line, f.line);
      }
    const bool rewarded = adverts->Placement() == "rewardedVideo";
    if (rewarded && adverts->Feature().empty()) {
      SetText(title, "YOUR RETRY IS ON ITS WAY");
      SetText(line, "Watch to the end to play the challenge again.");
    }
    const int left = static_cast<int>(std::ceil(std::max(adverts->Length() - adverts->Elapsed(), 0.0f)));
    SetText(timeLeft, std::to_string(left) + "s");
    const bool closable = rewarded || adverts->CanSkip();
    if (GameObject* close = closeButton.Get(); close && close->ActiveSelf() != closable) close->SetActive(closable);
    SetText(closeCaption, rewarded ? "Close (no retry)" : "Skip");
  }

  void VisitFields(FieldVisitor& v) override {
    Field(v, "house", house);
    Field(v, "panel", panel);
    Field(v, "title", title);
    Field(v, "line", line);
    Field(v, "timeLeft", timeLeft);
    Field(v, "closeButton", closeButton);
    Field(v, "closeCaption", closeCaption);
  }

 private:
  static void SetText(const Handle<Text>& label, const std::string& text) {
    if (Text* t = label.Get(); t && t->text != text) t->text = text;
  }
};

}  // namespace

void ComposeDeviceParts(MainSceneBuild& b) {
  GameObject& canvas = b.root->gameObject();
  b.houseAdverts = canvas.AddComponent<HouseAdverts>();
  for (const Feature& f : kFeatures) b.houseAdverts->features.push_back(f.name);
  b.ads = canvas.AddComponent<Ads>();
  b.beeper = canvas.AddComponent<AudioSource>();
  b.beeper->clip = SynthClockBeep();
  b.sharing = canvas.AddComponent<SharingSystem>();
  canvas.AddComponent<PushNotifications>();
  canvas.AddComponent<Screenshots>();
  // A share's note, at the top of the screen.
  GameObject* toast = b.ui.Box("ShareToast", b.Pinned(b.root, {0.5f, 1}), {540, 600}, {200, 44}, kGold, 10);
  b.sharing->toast = toast;
  b.sharing->toastText = b.ui.Label("ShareToastText", &toast->transform(), {0, 0}, {200, 44}, "Copied", 18, kInk,
                                    {0.5f, 0.5f});
  toast->SetActive(false);
}

void AdvertScreen::Build(MainSceneBuild& b) {
  GameObject* holder = b.ui.Panel("advert-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  root = holder;
  GameObject* shade = b.ui.Box("AdvertShade", &holder->transform(), {0, 0}, {kCanvasWidth, kCanvasHeight},
                               {0.02f, 0.03f, 0.05f, 0.97f}, 0);
  shade->AddComponent<CanvasHolder>()->fill = true;
  GameObject* box = b.ui.Box("AdvertPanel", b.Pinned(&holder->transform(), {0.5f, 0.5f}), {240, 160}, {800, 400},
                             kPanelLight, 16);
  Transform* p = &box->transform();
  b.ui.Label("AdvertBrand", p, {30, 340}, {300, 40}, "VOLTRIX", 22, kAccent);
  AdvertPanel* panel = b.root->gameObject().AddComponent<AdvertPanel>();
  panel->house = b.houseAdverts;
  panel->panel = holder;
  panel->title = b.ui.Label("AdvertTitle", p, {30, 250}, {740, 60}, "", 40, kGold);
  panel->line = b.ui.Label("AdvertLine", p, {30, 160}, {740, 80}, "", 22, kWhite);
  panel->timeLeft = b.ui.Label("AdvertTimeLeft", p, {650, 340}, {120, 40}, "", 22, kMuted, {1, 0.5f});
  Button* close = b.ui.Action("AdvertCloseButton", p, {520, 30}, {250, 60}, "Skip", kButton, 20);
  panel->closeButton = &close->gameObject();
  panel->closeCaption = close->gameObject().GetComponentInChildren<Text>();
  close->onClick.AddListener(b.houseAdverts, &HouseAdverts::Close);
  house = b.houseAdverts;
  holder->SetActive(false);
}

void AdvertScreen::Connect(MainSceneBuild& b) {
  // The run's own controls beside the speed: automatic fast-forward, pause and single steps;
  // and sharing a finished run's result.
  voltrix::RunControls* run = b.root->gameObject().AddComponent<voltrix::RunControls>();
  run->tracker = b.screen.tracker;
  run->carCode = b.code;
  run->trackBuilder = b.screen.level.builder;
  run->sceneCreator = b.screen.creator;
  run->ads = b.ads;
  run->sharing = b.sharing;
  b.screen.tracker->runControls = run;
  if (GameObject* running = b.code->runningButtons.Get()) {
    Transform* r = b.Pinned(&running->transform(), {1, 0});
    Button* pause = b.ui.Action("PauseButton", r, {1108, 156}, {160, 44}, "", kButton);
    run->pauseLabel = b.ui.Label("PauseCaption", &pause->transform(), {0, 0}, {160, 44}, "Pause", 17, kWhite, {0.5f, 0.5f});
    pause->onClick.AddListener(run, &voltrix::RunControls::TogglePause);
    Button* step = b.ui.Action("StepButton", r, {1108, 208}, {160, 44}, "Step", kButton, 17);
    step->onClick.AddListener(run, &voltrix::RunControls::StepOnce);
    Button* fast = b.ui.Action("FastForwardButton", r, {1108, 260}, {160, 44}, "Auto fast", kButton, 17);
    UiImage* tick = b.ui.Symbol("FastForwardCheck", &fast->transform(), {126, 8}, 28, "icon_star", kGold);
    run->ffCheck = &tick->gameObject();
    tick->gameObject().SetActive(false);
    fast->onClick.AddListener(run, &voltrix::RunControls::ToggleFF);
  }
  if (MenuSlide* slide = b.screen.tracker->menuSlide.Get()) {
    Button* share = b.ui.Action("ShareButton", &slide->gameObject().transform(), {400, 356}, {84, 34}, "Share", kButton, 15);
    share->onClick.AddListener(run, &voltrix::RunControls::ShareScore);
  }

  // Between levels: the result screen's retry and next roads pass an interstitial on the way.
  for (const char* name : {"tryAgainButton", "nextButton"})
    if (GameObject* o = Find(name))
      if (Button* button = o->GetComponent<Button>()) button->onClick.AddListener(b.ads, &Ads::ShowInterstitialAd);
}

void AdvertScreen::Back(Screens&) {
  if (HouseAdverts* adverts = house.Get()) adverts->Close();
}

}  // namespace voltrix::screens
