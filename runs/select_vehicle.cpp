#include "runs/select_vehicle.h"

#include <algorithm>
#include <cmath>

#include "effects/cam_follow.h"
#include "effects/scan_effect.h"
#include "platform/widgets/text.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "runs/car_code.h"
#include "simulation/car_color.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

void Show(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}


// The last active object tagged "Body" in hierarchy order; collision parts go inactive on the way.
void VisitModel(GameObject& part, GameObject*& body) {
  if (!part.ActiveSelf()) return;
  if (part.name == "Col") {
    part.SetActive(false);
    return;
  }
  if (part.tag == "Body") body = &part;
  const Transform& t = part.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) VisitModel(t.GetChild(i)->gameObject(), body);
}

// A stat's place between the weakest and strongest class, 0..1. A stat every class shares has
// no range: its bar stands full.
float Ratio(float value, float min, float max) {
  if (!(max > min)) return 1.0f;
  return (value - min) / (max - min);
}

}  // namespace

SelectVehicle::SelectVehicle() {
  DefineOperation("Enable", &SelectVehicle::Enable);
  DefineOperation("Disable", &SelectVehicle::Disable);
  DefineOperation("Next", &SelectVehicle::Next);
  DefineOperation("Previous", &SelectVehicle::Previous);
  DefineOperation("Refresh", &SelectVehicle::Refresh);
  DefineOperation("SetDefaultColor", &SelectVehicle::SetDefaultColor);
  DefineOperation("LoadSelection", &SelectVehicle::LoadSelection);
}

void SelectVehicle::Start() { LoadSelection(); }

int SelectVehicle::VehicleCount() const {
  const VehicleController2* catalogue = controller.Get();
  return catalogue ? static_cast<int>(catalogue->vehicles.size()) : 0;
}

int SelectVehicle::GetIndex(int vehicle) const {
  const auto found = std::find(vehicleSelectOrder.begin(), vehicleSelectOrder.end(), vehicle);
  return found == vehicleSelectOrder.end() ? vehicle : static_cast<int>(found - vehicleSelectOrder.begin());
}

void SelectVehicle::LoadSelection() {
  const int first = vehicleSelectOrder.empty() ? 0 : vehicleSelectOrder.front();
  // 1-2. A new player starts on the first vehicle of the order.
  if (!Prefs().HasKey("SelectedVehicle")) static_cast<void>(Prefs().SetInt("SelectedVehicle", first));
  currentVehicle = Prefs().GetInt("SelectedVehicle");
  currentIndex = Prefs().GetInt("VehicleIndex");
  // A stored number the catalogue no longer has (a store from another build) would index past
  // the catalogue: the first vehicle of the order stands in. A position that does not name the
  // stored vehicle is looked up again, so stepping goes on from where that vehicle stands.
  const int order = static_cast<int>(vehicleSelectOrder.size());
  if (currentVehicle < 0 || currentVehicle >= VehicleCount()) {
    currentVehicle = first;
    currentIndex = 0;
  } else if (currentIndex < 0 || currentIndex >= order || vehicleSelectOrder[static_cast<std::size_t>(currentIndex)] != currentVehicle) {
    const int index = GetIndex(currentVehicle);
    currentIndex = index >= 0 && index < order ? index : 0;
  }
  // 3.
  GetColor();
  // 4. The ranges are widened only, so a second load gives the same bars.
  if (const VehicleController2* catalogue = controller.Get()) {
    for (const VehicleStats& stats : catalogue->vehicletypes) {
      const float brake = std::abs(stats.maxBrake);
      torqueMin = std::min(torqueMin, stats.maxMotorTorque);
      speedMin = std::min(speedMin, stats.maxSpeed);
      brakeMin = std::min(brakeMin, brake);
      steerMin = std::min(steerMin, stats.maxSteeringAngle);
      torqueMax = std::max(torqueMax, stats.maxMotorTorque);
      speedMax = std::max(speedMax, stats.maxSpeed);
      brakeMax = std::max(brakeMax, brake);
      steerMax = std::max(steerMax, stats.maxSteeringAngle);
    }
  }
  // 5-7.
  ChangeVehicle(0);
  gameObject().SetActive(false);
  if (Prefs().GetInt("LastUnlockedVehicle") != Prefs().GetInt("SeenNewVehicle")) Show(newButtonMessage, true);
}

void SelectVehicle::Enable() {
  CamFollow* cam = selectCam.Get();
  if (cam && cam->gameObject().ActiveInHierarchy()) cam->StartRoutine(cam->MoveToCam(targetCam));
}

void SelectVehicle::Disable() {
  CamFollow* cam = selectCam.Get();
  if (cam && cam->gameObject().ActiveInHierarchy()) cam->StartRoutine(cam->MoveToTargetPos());
  // A locked vehicle can be looked at, never taken away from the screen.
  if (Prefs().GetInt("SelectedVehicle") != currentVehicle) {
    const int stored = Prefs().GetInt("SelectedVehicle");
    const int index = Prefs().GetInt("VehicleIndex");
    const int order = static_cast<int>(vehicleSelectOrder.size());
    currentVehicle = stored >= 0 && stored < VehicleCount() ? stored
                     : order > 0                           ? vehicleSelectOrder.front()
                                                           : 0;
    currentIndex = index >= 0 && index < order ? index : std::clamp(GetIndex(currentVehicle), 0, std::max(order - 1, 0));
    GetColor();
    ChangeVehicle(0);
  }
}

void SelectVehicle::ChangeVehicle(int direction) {
  // 1.
  DestroyPlaceHolder();
  VehicleController2* catalogue = controller.Get();
  // 2. Round the order: past the end comes the first, before the first the last.
  const int order = static_cast<int>(vehicleSelectOrder.size());
  if (direction != 0 && order > 0) {
    currentIndex += direction;
    if (currentIndex >= order) {
      currentIndex = 0;
    } else if (currentIndex < 0) {
      currentIndex = order - 1;
    }
    currentVehicle = vehicleSelectOrder[static_cast<std::size_t>(currentIndex)];
  }
  if (!catalogue || currentVehicle < 0 || currentVehicle >= VehicleCount()) return;
  const VehicleData& vehicle = catalogue->vehicles[static_cast<std::size_t>(currentVehicle)];
  // 3-6. The vehicle runs spawn, its name, its model, and the vehicle solutions record.
  catalogue->selectedVehicle = currentVehicle;
  SetText(vehicleName, vehicle.name);
  SpawnPlaceHolder();
  if (CarCode* code = carCode.Get()) code->loadedVehicle = currentVehicle;
  // 7-10.
  SetBars(currentVehicle);
  const bool unlocked = ShowLocks(currentVehicle);
  // 11-12. Only an unlocked vehicle becomes the choice.
  Show(newMessage, false);
  const bool store = direction != 0 && unlocked;
  // Only a vehicle that was unlocked is new: a player who never unlocked one has no
  // "LastUnlockedVehicle", and its reading of 0 must not mark vehicle 0.
  const bool isNew = Prefs().HasKey("LastUnlockedVehicle") && currentVehicle == Prefs().GetInt("LastUnlockedVehicle");
  if (store && isNew) {
    Show(newMessage, true);
    Show(newButtonMessage, false);
  }
  // 13.
  if (direction == 0) return;
  // 14-15. A locked vehicle is shown in its own colours; an unlocked one resets the chosen
  // colour to its default. The choice, its colour and the seen mark are stored together: a game
  // killed half way never keeps a vehicle with another vehicle's position or colour.
  Paint(vehicle.defaultColor);
  if (!store) return;
  PreferenceChange change = Prefs().BeginChange();
  static_cast<void>(Prefs().SetInt("SelectedVehicle", currentVehicle));
  static_cast<void>(Prefs().SetInt("VehicleIndex", currentIndex));
  if (isNew) static_cast<void>(Prefs().SetInt("SeenNewVehicle", currentVehicle));
  static_cast<void>(Prefs().SetString("CarColor", CarColorText(vehicle.defaultColor)));
  static_cast<void>(change.Commit());
}

void SelectVehicle::SetBars(int vehicleNumber) {
  const VehicleController2* catalogue = controller.Get();
  const VehicleData& vehicle = catalogue->vehicles[static_cast<std::size_t>(vehicleNumber)];
  const auto type = static_cast<std::size_t>(vehicle.type);
  if (type >= catalogue->vehicletypes.size()) return;
  const VehicleStats& stats = catalogue->vehicletypes[type];
  const float width = speedBar ? speedBar->Size().x : 0.0f;
  const struct {
    const Handle<RectTransform>* bar;
    float ratio;
  } bars[] = {{&torqueBar, Ratio(stats.maxMotorTorque, torqueMin, torqueMax)},
              {&speedBar, Ratio(stats.maxSpeed, speedMin, speedMax)},
              {&brakingBar, Ratio(std::abs(stats.maxBrake), brakeMin, brakeMax)},
              {&steeringBar, Ratio(stats.maxSteeringAngle, steerMin, steerMax)}};
  for (const auto& each : bars)
    if (RectTransform* bar = each.bar->Get()) bar->SetSize({width, barStartSize + each.ratio * barMaxSize});
}

bool SelectVehicle::IsUnlocked(int vehicleNumber) const {
  const VehicleController2* catalogue = controller.Get();
  if (!catalogue || vehicleNumber < 0 || vehicleNumber >= VehicleCount()) return false;
  const VehicleData& vehicle = catalogue->vehicles[static_cast<std::size_t>(vehicleNumber)];
  if (vehicle.starUnlockAmount != 0 && Prefs().GetInt("Awards") < vehicle.starUnlockAmount) return false;
  if (!vehicle.howToUnlock.empty() && Prefs().GetInt(std::to_string(vehicleNumber) + "VehicleUnlocked") != 1)
    return false;
  return true;
}

bool SelectVehicle::ShowLocks(int vehicleNumber) {
  const VehicleData& vehicle = controller->vehicles[static_cast<std::size_t>(vehicleNumber)];
  Show(lockOverlay, false);
  Show(lockStars, false);
  Show(unlockReason, false);
  bool unlocked = true;
  const int awards = Prefs().GetInt("Awards");
  if (vehicle.starUnlockAmount != 0 && awards < vehicle.starUnlockAmount) {
    Show(lockOverlay, true);
    Show(lockStars, true);
    SetText(lockStarsText, std::to_string(awards) + "/" + std::to_string(vehicle.starUnlockAmount));
    unlocked = false;
  }
  // Both locks may show at once.
  if (!vehicle.howToUnlock.empty() && Prefs().GetInt(std::to_string(vehicleNumber) + "VehicleUnlocked") != 1) {
    Show(lockOverlay, true);
    Show(unlockReason, true);
    SetText(howToUnlockText, vehicle.howToUnlock);
    unlocked = false;
  }
  return unlocked;
}

void SelectVehicle::Paint(const glm::vec4& colour) {
  if (mainVehicleColor) mainVehicleColor->SetColor(colour);
}

glm::vec4 SelectVehicle::DefaultColor() const {
  const VehicleController2* catalogue = controller.Get();
  if (!catalogue || currentVehicle < 0 || currentVehicle >= VehicleCount()) return glm::vec4(1.0f);
  return catalogue->vehicles[static_cast<std::size_t>(currentVehicle)].defaultColor;
}

void SelectVehicle::GetColor() {
  // A colour that does not read (missing, too short, not numbers) gives the vehicle's own.
  Paint(ParseCarColor(Prefs().GetString("CarColor")).value_or(DefaultColor()));
}

void SelectVehicle::SetDefaultColor() { Paint(DefaultColor()); }

void SelectVehicle::SetColor(const UiImage* image) {
  if (!image) return;
  Paint(image->color);
  static_cast<void>(Prefs().SetString("CarColor", CarColorText(image->color)));
}

void SelectVehicle::SpawnPlaceHolder() {
  DestroyPlaceHolder();
  const VehicleController2* catalogue = controller.Get();
  if (!catalogue || currentVehicle < 0 || currentVehicle >= VehicleCount()) return;
  const GameObject* model = catalogue->vehicles[static_cast<std::size_t>(currentVehicle)].modelTemplate.Get();
  if (!model) return;
  GameObject* shown = Instantiate(*model, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  shown->SetActive(true);
  placeHolder = shown;
  GameObject* body = nullptr;
  VisitModel(*shown, body);
  float height = 0.0f;
  if (body)
    if (const MeshRenderer* renderer = body->GetComponent<MeshRenderer>())
      if (const Bounds bounds = renderer->WorldBounds(); !bounds.empty) height = bounds.Size().y;
  // The cut falls from the start past the body's top, so the grid rises through the whole car.
  if (ScanEffect* scan = scanner.Get())
    scan->ScanObject(shown, scanStart, scanStart - height - 0.5f, scanSpeed, gridScale, false);
  if (CamFollow* cam = selectCam.Get()) cam->target = shown;
}

void SelectVehicle::DestroyPlaceHolder() {
  if (GameObject* shown = placeHolder.Get()) Destroy(shown);
  placeHolder = nullptr;
}

void SelectVehicle::VisitFields(FieldVisitor& v) {
  Field(v, "controller", controller);
  Field(v, "carCode", carCode);
  Field(v, "carCam", carCam);
  Field(v, "currentIndex", currentIndex);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "selectCam", selectCam);
  Field(v, "targetCam", targetCam);
  Field(v, "vehicleName", vehicleName);
  Field(v, "torqueBar", torqueBar);
  Field(v, "speedBar", speedBar);
  Field(v, "brakingBar", brakingBar);
  Field(v, "steeringBar", steeringBar);
  Field(v, "barStartSize", barStartSize);
  Field(v, "barMaxSize", barMaxSize);
  Field(v, "torqueMax", torqueMax);
  Field(v, "speedMax", speedMax);
  Field(v, "brakeMax", brakeMax);
  Field(v, "steerMax", steerMax);
  Field(v, "torqueMin", torqueMin);
  Field(v, "speedMin", speedMin);
  Field(v, "brakeMin", brakeMin);
  Field(v, "steerMin", steerMin);
  Field(v, "placeHolder", placeHolder);
  Field(v, "scanner", scanner);
  Field(v, "scanStart", scanStart);
  Field(v, "scanSpeed", scanSpeed);
  Field(v, "gridScale", gridScale);
  Field(v, "lockOverlay", lockOverlay);
  Field(v, "lockStars", lockStars);
  Field(v, "unlockReason", unlockReason);
  Field(v, "lockStarsText", lockStarsText);
  Field(v, "howToUnlockText", howToUnlockText);
  Field(v, "newMessage", newMessage);
  Field(v, "newButtonMessage", newButtonMessage);
  Field(v, "vehicleSelectOrder", vehicleSelectOrder);
}

std::vector<int> VehicleSelectOrder(const VehicleController2& catalogue, int first) {
  const int count = static_cast<int>(catalogue.vehicles.size());
  std::vector<int> rest;
  for (int i = 0; i < count; ++i)
    if (i != first) rest.push_back(i);
  // What a vehicle asks of the player: nothing, some awards, a special achievement.
  auto need = [&](int i) {
    const VehicleData& v = catalogue.vehicles[static_cast<std::size_t>(i)];
    return std::pair(v.howToUnlock.empty() ? 0 : 1, v.starUnlockAmount);
  };
  std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return need(a) < need(b); });
  std::vector<int> order;
  if (first >= 0 && first < count) order.push_back(first);
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

}  // namespace voltrix
