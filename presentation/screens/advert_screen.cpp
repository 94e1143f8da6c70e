#include "presentation/screens/advert_screen.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "effects/menu_slide.h"
#include "platform/audio/audio_source.h"
#include "levels/level_catalogue.h"
#include "levels/progress_keys.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/maths.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/number_text.h"
#include "programs/program_text.h"
#include "runs/program_runner.h"
#include "runs/run_composition.h"
#include "runs/run_judge.h"
#include "simulation/vehicle_controller.h"
#include "platform/device/house_adverts.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "platform/widgets/ui_image.h"
#include "runs/car_code.h"
#include "runs/challenge_mode.h"
#include "runs/game_tracker.h"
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

// Keeps the advert panel in step with the house adverts: shown while one is up, as the
// showcase's caption band over its drive or as a card, its time left and its close control.
class AdvertPanel final : public Component {
 public:
  VOLTRIX_COMPONENT(AdvertPanel)
  Handle<HouseAdverts> house;
  Handle<AdvertShowcase> showcase;
  Handle<GameObject> panel;
  /// The card layout: the shade over the screen and the card on it.
  Handle<GameObject> shade;
  Handle<GameObject> card;
  Handle<Text> title;
  Handle<Text> line;
  /// The showcase's caption band.
  Handle<GameObject> band;
  Handle<Text> timeLeft;
  Handle<GameObject> closeButton;
  Handle<Text> closeCaption;

  void LateUpdate() override {
    const HouseAdverts* adverts = house.Get();
    const bool up = adverts && adverts->Showing();
    if (GameObject* p = panel.Get(); p && p->ActiveSelf() != up) p->SetActive(up);
    if (!up) return;
    // Between two drives of the showcase its world is rebuilt: the shade covers the gap.
    const AdvertShowcase* drive = showcase.Get();
    const bool showcasing = drive && drive->Active();
    SetShown(shade, !(showcasing && drive->Drawing()));
    SetShown(card, !showcasing);
    SetShown(band, showcasing);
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
    Field(v, "showcase", showcase);
    Field(v, "panel", panel);
    Field(v, "shade", shade);
    Field(v, "card", card);
    Field(v, "title", title);
    Field(v, "line", line);
    Field(v, "band", band);
    Field(v, "timeLeft", timeLeft);
    Field(v, "closeButton", closeButton);
    Field(v, "closeCaption", closeCaption);
  }

 private:
  static void SetText(const Handle<Text>& label, const std::string& text) {
    if (Text* t = label.Get(); t && t->text != text) t->text = text;
  }
};

// The showcase camera: behind and above the car, looking a little ahead of it.
constexpr float kFollowBack = 9.0f;
constexpr float kFollowUp = 4.0f;
constexpr float kFollowRate = 3.0f;

}  // namespace

// --- The showcase ----------------------------------------------------------------------------

ShowcaseRoad ChooseShowcaseRoad(const GameContent& content, int awards, int turn) {
  ShowcaseRoad shown;
  const int packs = static_cast<int>(content.packs.size());
  const int step = std::max(turn, 0);
  for (int p = 0; p < packs; ++p) {
    const PackContent& pack = content.packs[static_cast<std::size_t>(p)];
    if (pack.awardRequirement <= awards || pack.roads.empty()) continue;
    shown.pack = p;
    shown.road = step % static_cast<int>(pack.roads.size());
    shown.locked = true;
    shown.awardsNeeded = pack.awardRequirement;
    return shown;
  }
  int total = 0;
  for (const PackContent& pack : content.packs) total += static_cast<int>(pack.roads.size());
  if (total == 0) return shown;
  int index = step % total;
  for (int p = 0; p < packs; ++p) {
    const int count = static_cast<int>(content.packs[static_cast<std::size_t>(p)].roads.size());
    if (index < count) {
      shown.pack = p;
      shown.road = index;
      return shown;
    }
    index -= count;
  }
  return shown;
}

ShowcaseCaption CaptionFor(const GameContent& content, const ShowcaseRoad& shown, int awards) {
  if (shown.pack < 0) return {};
  const PackContent& pack = content.packs[static_cast<std::size_t>(shown.pack)];
  const std::string& road = pack.roads[static_cast<std::size_t>(shown.road)].name;
  if (!shown.locked)
    return {road.empty() ? "CAN YOU DO BETTER?" : road, "Every pack is open: beat this drive's time with fewer commands."};
  const int more = std::max(shown.awardsNeeded - awards, 1);
  return {"LOCKED: " + road,
          "The " + pack.packName + " pack opens at " + std::to_string(shown.awardsNeeded) + " awards. Win " +
              std::to_string(more) + " more to drive it yourself!"};
}

ProgramRunner* AdvertShowcase::Runner() const { return runner.Get(); }

bool AdvertShowcase::Drawing() const {
  const Camera* view = camera.Get();
  return view && view->gameObject().ActiveSelf();
}

bool AdvertShowcase::Wanted() const {
  const HouseAdverts* adverts = house.Get();
  if (!adverts || !adverts->Showing() || !content) return false;
  // The road advert shows its road; so does a rewarded advert, which has no feature of its own.
  return adverts->Feature() == "LockedRoad" || (adverts->Placement() == "rewardedVideo" && adverts->Feature().empty());
}

void AdvertShowcase::Update() {
  if (Wanted() && !root) Begin();
  if (!Wanted() && root) End();
}

void AdvertShowcase::Begin() {
  const int awards = Prefs().GetInt(StoreKey::Awards);
  shown = ChooseShowcaseRoad(*content, awards, turn++);
  if (shown.pack < 0) return;
  const ShowcaseCaption caption = CaptionFor(*content, shown, awards);
  if (Text* t = title.Get()) t->text = caption.title;
  if (Text* t = line.Get()) t->text = caption.line;
  if (Text* t = clock.Get()) t->text = "";

  // A run of its own, composed now and thrown away when the advert ends; what it makes goes
  // under one root, so nothing of it outlives the advert.
  std::set<const GameObject*> before;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (slot.object) before.insert(slot.object.get());
  ContentRun run = ComposeContentRun(*content, RunViews::None);
  GameObject* holder = GameObject::Create("AdvertShowcaseRun");
  holder->SetActive(false);
  std::vector<GameObject*> made;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (GameObject* o = slot.object.get(); o && o != holder && !before.count(o) && !o->transform().Parent())
      made.push_back(o);
  // Its level camera, sun, scanner and build grid would join the game's own: the showcase
  // has a camera of its own, and shows its road whole at once.
  GameObject* levelCamera = run.level.camera ? &run.level.camera->gameObject() : nullptr;
  for (GameObject* o : made) {
    if (o == levelCamera || o->name == "Sun" || o->name == "Scanner" || o->name == "BuildGrid") {
      Destroy(o);
    } else {
      o->transform().SetParent(&holder->transform(), true);
    }
  }
  TrackBuilder* track = run.level.builder;
  track->camView = nullptr;
  track->scanner = nullptr;
  track->simpleLoad = true;
  // The builder's own floor stands in the game's scene: only the copy in the showcase's world
  // is drawn, by the showcase's camera.
  if (GameObject* floor = track->floor.Get())
    if (MeshRenderer* drawn = floor->GetComponent<MeshRenderer>()) drawn->SetEnabled(false);
  // The game's parts find the player's runner by its tag.
  run.run.runnerObject->tag = "Untagged";
  track->gameObject().SetActive(true);
  run.run.runnerObject->SetActive(true);
  holder->SetActive(true);
  root = holder;
  builder = track;
  runner = run.run.runner;
  judge = run.run.judge;
  creator = run.run.creator;
  catalogue = run.catalogue;
  snapCamera = true;
  StartRoutine(Drive());
}

Routine AdvertShowcase::Drive() {
  // The builder's start reads the player's stored selection: the showcase's road is set after it.
  co_await NextFrame();
  const RoadContent& road = content->packs[static_cast<std::size_t>(shown.pack)].roads[static_cast<std::size_t>(shown.road)];
  TrackBuilder* track = builder.Get();
  ProgramRunner* drive = runner.Get();
  VehicleController2* cars = catalogue.Get();
  if (!track || !drive || !cars) co_return;
  track->selectedPack = shown.pack;
  track->selectedRoad = shown.road;
  cars->selectedVehicle = road.forceVehicleType >= 0 ? road.forceVehicleType : road.reference.vehicleIndex;
  drive->carCode = ReadProgram(road.reference.program).commands;
  while (runner) {
    snapCamera = true;
    runner->StartProgram();
    // The last drive's verdict stands until this one has started.
    co_await WaitUntil([r = runner] { return !r || r->playProgram; });
    co_await WaitUntil([j = judge, r = runner] {
      const RunJudge* watch = j.Get();
      const ProgramRunner* code = r.Get();
      return !watch || !code || watch->levelComplete || (watch->failed && !code->playProgram && !code->startingGame);
    });
    co_await WaitRealSeconds(holdAtEnd);
    if (!runner) co_return;
    // A success froze the runner; it drives again from the start.
    runner->SetEnabled(true);
    runner->StopProgram();
    co_await NextFrame();
  }
}

void AdvertShowcase::End() {
  StopAllRoutines();
  if (SceneCreator* scenes = creator.Get()) scenes->RemoveOldScene();
  if (TrackBuilder* track = builder.Get())
    if (GameObject* built = track->trackParent.Get()) Destroy(built);
  if (GameObject* holder = root.Get()) Destroy(holder);
  root = nullptr;
  builder = nullptr;
  runner = nullptr;
  judge = nullptr;
  creator = nullptr;
  catalogue = nullptr;
  if (Camera* view = camera.Get()) view->gameObject().SetActive(false);
}

void AdvertShowcase::OnDisable() {
  if (root) End();
}

void AdvertShowcase::LateUpdate() {
  Camera* view = camera.Get();
  if (!view) return;
  const SceneCreator* scenes = creator.Get();
  Scene* world = scenes ? scenes->scene.Get() : nullptr;
  const ProgramRunner* drive = runner.Get();
  const VehicleController2* car = drive ? drive->controller.Get() : nullptr;
  const bool seen = root && world && car && drive->spawned;
  if (view->gameObject().ActiveSelf() != seen) view->gameObject().SetActive(seen);
  if (!seen) return;
  view->onlyScene = world;
  // The floor of the showcase's world is drawn there (the builder hides its copies).
  for (GameObject* ground : FindGameObjectsWithTag("Ground"))
    if (ground->GetScene() == world)
      if (MeshRenderer* drawn = ground->GetComponent<MeshRenderer>(); drawn && !drawn->Enabled()) drawn->SetEnabled(true);
  Follow(snapCamera);
  snapCamera = false;
  if (Text* t = clock.Get()) t->text = FormatTime(drive->timer);
}

void AdvertShowcase::Follow(bool snap) {
  const ProgramRunner* drive = runner.Get();
  const VehicleController2* car = drive ? drive->controller.Get() : nullptr;
  const RigidBody* body = car ? car->thisRigid.Get() : nullptr;
  Camera* view = camera.Get();
  if (!body || !view) return;
  const glm::vec3 at = body->Position();
  glm::vec3 forward = body->Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  forward.y = 0.0f;
  forward = glm::length(forward) > 0.01f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 wanted = at - forward * kFollowBack + glm::vec3(0.0f, kFollowUp, 0.0f);
  Transform& t = view->transform();
  const float blend = snap ? 1.0f : 1.0f - std::exp(-kFollowRate * Time::UnscaledDeltaTime());
  const glm::vec3 from = t.Position() + (wanted - t.Position()) * blend;
  const glm::vec3 look = at + forward * 3.0f + glm::vec3(0.0f, 0.8f, 0.0f) - from;
  t.SetPosition(from);
  if (glm::length(look) > 0.01f) t.SetRotation(LookRotation(glm::normalize(look)));
}

void AdvertShowcase::VisitFields(FieldVisitor& v) {
  Field(v, "house", house);
  Field(v, "camera", camera);
  Field(v, "title", title);
  Field(v, "line", line);
  Field(v, "clock", clock);
  Field(v, "holdAtEnd", holdAtEnd);
}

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
  // The screens beneath go while an advert is up; the showcase's drive shows through.
  holder->AddComponent<CoverBeneath>();
  root = holder;
  Transform* h = &holder->transform();
  AdvertPanel* panel = b.root->gameObject().AddComponent<AdvertPanel>();
  panel->house = b.houseAdverts;
  panel->panel = holder;

  // The card: a feature in words, over a shade.
  GameObject* shade = b.ui.Box("AdvertShade", h, {0, 0}, {kCanvasWidth, kCanvasHeight}, {0.02f, 0.03f, 0.05f, 0.97f}, 0);
  shade->AddComponent<CanvasHolder>()->fill = true;
  panel->shade = shade;
  GameObject* box = b.ui.Box("AdvertPanel", b.Pinned(h, {0.5f, 0.5f}), {240, 160}, {800, 400}, kPanelLight, 16);
  panel->card = box;
  Transform* p = &box->transform();
  b.ui.Label("AdvertBrand", p, {30, 340}, {300, 40}, "VOLTRIX", 22, kAccent);
  panel->title = b.ui.Label("AdvertTitle", p, {30, 250}, {740, 60}, "", 40, kGold);
  panel->line = b.ui.Label("AdvertLine", p, {30, 160}, {740, 80}, "", 22, kWhite);

  // The showcase: its drive fills the screen, its caption runs along the foot.
  AdvertShowcase* showcase = b.root->gameObject().AddComponent<AdvertShowcase>();
  showcase->house = b.houseAdverts;
  showcase->content = std::make_shared<const GameContent>(b.content);
  GameObject* eye = GameObject::Create("AdvertCamera");
  Camera* camera = eye->AddComponent<Camera>();
  camera->depth = 100.0f;
  camera->fieldOfView = 55.0f;
  camera->farClipPlane = 4000.0f;
  camera->fogStart = 300.0f;
  camera->fogEnd = 1500.0f;
  if (const Camera* main = b.levelCam) camera->clearColor = main->clearColor;
  eye->SetActive(false);
  showcase->camera = camera;
  panel->showcase = showcase;
  GameObject* band = b.ui.Box("ShowcaseBand", b.Pinned(h, {0.5f, 0}), {0, 0}, {kCanvasWidth, 150}, {0.03f, 0.04f, 0.07f, 0.82f}, 0);
  panel->band = band;
  Transform* s = &band->transform();
  b.ui.Label("ShowcaseBrand", s, {40, 110}, {300, 30}, "VOLTRIX", 18, kAccent);
  showcase->title = b.ui.Label("ShowcaseTitle", s, {40, 62}, {820, 46}, "", 34, kGold);
  showcase->line = b.ui.Label("ShowcaseLine", s, {40, 20}, {900, 36}, "", 20, kWhite);
  showcase->clock = b.ui.Label("ShowcaseClock", s, {900, 70}, {120, 36}, "", 24, kWhite, {1, 0.5f});
  band->SetActive(false);

  // How long is left and the close control, at the bottom right of either.
  Transform* corner = b.Pinned(h, {1, 0});
  panel->timeLeft = b.ui.Label("AdvertTimeLeft", corner, {1040, 100}, {220, 36}, "", 22, kMuted, {1, 0.5f});
  Button* close = b.ui.Action("AdvertCloseButton", corner, {1040, 30}, {220, 60}, "Skip", kButton, 20);
  panel->closeButton = &close->gameObject();
  panel->closeCaption = close->gameObject().GetComponentInChildren<Text>();
  close->onClick.AddListener(b.houseAdverts, &HouseAdverts::Close);
  house = b.houseAdverts;
  holder->SetActive(false);
}

void AdvertScreen::Back(Screens&) {
  if (HouseAdverts* adverts = house.Get()) adverts->Close();
}

}  // namespace voltrix::screens
