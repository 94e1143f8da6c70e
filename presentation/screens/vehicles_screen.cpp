#include "presentation/screens/vehicles_screen.h"

#include "effects/cam_follow.h"
#include "platform/core/engine.h"
#include "platform/core/maths.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/select_vehicle.h"

namespace voltrix::screens {

namespace {

// The body colours on offer.
const glm::vec4 kSwatches[] = {{0.86f, 0.12f, 0.1f, 1}, {0.98f, 0.55f, 0.08f, 1}, {0.98f, 0.84f, 0.12f, 1},
                               {0.18f, 0.68f, 0.3f, 1}, {0.15f, 0.45f, 0.9f, 1},  {0.5f, 0.25f, 0.75f, 1},
                               {0.95f, 0.95f, 0.95f, 1}, {0.12f, 0.12f, 0.14f, 1}};

// After the selection's first load, which shows its vehicle, the model goes until the screen
// opens: the menus show the road behind them.
class ShowroomAtStart final : public Component {
 public:
  VOLTRIX_COMPONENT(ShowroomAtStart)
  Handle<SelectVehicle> selector;
  Handle<GameObject> screen;
  void Start() override {
    SelectVehicle* s = selector.Get();
    if (s && !(screen && screen->ActiveSelf())) s->DestroyPlaceHolder();
  }
  void VisitFields(FieldVisitor& v) override {
    Field(v, "selector", selector);
    Field(v, "screen", screen);
  }
};

// An object of the running engine by name, shown or hidden.
GameObject* AnyNamed(const std::string& name) {
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (GameObject* o = slot.object.get(); o && !o->IsBeingDestroyed() && o->name == name) return o;
  return nullptr;
}

}  // namespace

void VehiclesScreen::Build(MainSceneBuild& b) {
  GameObject* holder = b.ui.Panel(name + "-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  holder->SetActive(false);
  root = holder;
  SelectVehicle* s = b.screen.selector;
  selector = s;
  camera = b.screen.runCamera;

  // The side panel: name, stats, locks.
  GameObject* side = b.ui.Box("VehiclePanel", b.Pinned(&holder->transform(), {0, 0.5f}), {30, 130}, {380, 460}, kPanel, 12);
  Transform* p = &side->transform();
  b.ui.Label("VehiclesTitle", p, {24, 404}, {330, 40}, "VEHICLES", 22, kGold);
  s->vehicleName = b.ui.Label("VehicleName", p, {24, 354}, {330, 46}, "", 30, kWhite);
  const char* stats[] = {"Torque", "Speed", "Braking", "Steering"};
  Handle<RectTransform>* bars[] = {&s->torqueBar, &s->speedBar, &s->brakingBar, &s->steeringBar};
  for (int i = 0; i < 4; ++i) {
    const float x = 30.0f + 82.0f * static_cast<float>(i);
    b.ui.Box(std::string("StatTrack") + stats[i], p, {x, 120}, {34, 200}, {0.16f, 0.19f, 0.26f, 0.9f}, 4);
    GameObject* bar = b.ui.Box(std::string("StatBar") + stats[i], p, {x, 120}, {34, 40}, kAccent, 4);
    *bars[i] = bar->GetComponent<RectTransform>();
    b.ui.Label(std::string("StatName") + stats[i], p, {x - 20, 84}, {74, 30}, stats[i], 14, kMuted, {0.5f, 0.5f});
  }
  s->barStartSize = 20.0f;
  s->barMaxSize = 180.0f;

  // The lock: over the side panel's foot, with the award progress and the special achievement.
  GameObject* lock = b.ui.Box("VehicleLock", p, {16, 14}, {348, 66}, {0.05f, 0.06f, 0.09f, 0.95f}, 8);
  b.ui.Symbol("VehicleLockSymbol", &lock->transform(), {10, 15}, 36, "icon_lock", kMuted);
  GameObject* stars = b.ui.Panel("VehicleLockStars", &lock->transform(), {56, 33}, {280, 30});
  b.ui.Symbol("VehicleLockStar", &stars->transform(), {0, 3}, 24, "icon_star", kGold);
  s->lockStarsText = b.ui.Label("VehicleLockStarsText", &stars->transform(), {30, 0}, {250, 30}, "", 18, kWhite);
  GameObject* reason = b.ui.Panel("VehicleLockReason", &lock->transform(), {56, 3}, {290, 30});
  s->howToUnlockText = b.ui.Label("VehicleLockReasonText", &reason->transform(), {0, 0}, {290, 30}, "", 14, kWhite);
  s->lockOverlay = lock;
  s->lockStars = stars;
  s->unlockReason = reason;
  lock->SetActive(false);
  GameObject* fresh = b.ui.Box("VehicleNew", p, {250, 360}, {110, 34}, kGold, 8);
  b.ui.Label("VehicleNewText", &fresh->transform(), {0, 0}, {110, 34}, "NEW", 18, kInk, {0.5f, 0.5f});
  s->newMessage = fresh;
  fresh->SetActive(false);

  // Stepping and painting along the bottom.
  Transform* foot = b.Pinned(&holder->transform(), {0.5f, 0});
  Button* previous = b.ui.Action("PreviousVehicleButton", foot, {440, 30}, {70, 70}, "<", kButton, 30);
  previous->onClick.AddBoundListener(s, [](SelectVehicle& v) { v.ChangeVehicle(-1); });
  Button* next = b.ui.Action("NextVehicleButton", foot, {770, 30}, {70, 70}, ">", kButton, 30);
  next->onClick.AddBoundListener(s, [](SelectVehicle& v) { v.ChangeVehicle(1); });
  int index = 0;
  for (const glm::vec4& colour : kSwatches) {
    const float x = 522.0f + 62.0f * static_cast<float>(index % 4);
    const float y = 70.0f - 40.0f * static_cast<float>(index / 4);
    Button* swatch = b.ui.Action("ColourButton" + std::to_string(index), foot, {x, y}, {52, 32}, "", colour);
    swatch->onClick.AddBoundListener(s, [image = Handle<UiImage>(swatch->gameObject().GetComponent<UiImage>())](
                                            SelectVehicle& v) { v.SetColor(image.Get()); });
    ++index;
  }
  Button* back = b.ui.Action("backButton", b.Pinned(&holder->transform(), {1, 0}), {1050, 30}, {200, 60}, "Back",
                             kButton, 20);
  back->onClick.AddBoundListener(b.screens, [](Screens& navigator) { navigator.Open("main-menu"); });

  // The showroom: the display model stands at the world's origin; the camera looks at it from
  // the front quarter, a little above, with the model left of the panel's side.
  GameObject* pose = GameObject::Create("ShowroomCamera");
  pose->transform().SetPosition({6.0f, 3.4f, 8.0f});
  pose->transform().LookAt({2.6f, 0.4f, 0.0f});
  Camera* showroomCam = pose->AddComponent<Camera>();
  showroomCam->fieldOfView = 45.0f;
  showroomCam->SetEnabled(false);
  showroom = showroomCam;
  s->targetCam = showroomCam;
  GameObject* back_pose = GameObject::Create("VehiclesReturnCamera");
  Camera* returnCam = back_pose->AddComponent<Camera>();
  returnCam->SetEnabled(false);
  returnPose = returnCam;
  ShowroomAtStart* start = GameObject::Create("ShowroomAtStart")->AddComponent<ShowroomAtStart>();
  start->selector = s;
  start->screen = holder;
}

void VehiclesScreen::Connect(MainSceneBuild& b) {
  // The main menu's badge for a vehicle not yet seen here.
  if (SelectVehicle* s = selector.Get())
    if (GameObject* badge = AnyNamed("NewVehicleBadge")) s->newButtonMessage = badge;
  (void)b;
}

void VehiclesScreen::Show() {
  SetRootShown(true);
  SelectVehicle* s = selector.Get();
  CamFollow* cam = camera.Get();
  if (cam)
    if (Camera* back = returnPose.Get(); back && cam->thisCam) {
      back->transform().SetPosition(cam->transform().Position());
      back->transform().SetRotation(cam->transform().Rotation());
      back->fieldOfView = cam->thisCam->fieldOfView;
    }
  if (!s) return;
  s->ChangeVehicle(0);
  s->Enable();
  // The display model is the camera's target while it is shown; the glide goes to the showroom.
  if (cam) cam->followCam = false;
}

void VehiclesScreen::Hide() {
  const bool wasShown = IsShown();
  SetRootShown(false);
  SelectVehicle* s = selector.Get();
  if (!wasShown || !s) return;
  s->Disable();
  s->DestroyPlaceHolder();
  // Back to the pose the camera had before the showroom, not to following a car that is gone.
  if (CamFollow* cam = camera.Get()) {
    cam->StopAllRoutines();
    cam->target = nullptr;
    cam->StartRoutine(cam->MoveToCam(returnPose));
  }
}

}  // namespace voltrix::screens
