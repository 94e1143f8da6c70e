/*
 * Steps through the roads of the selected pack and keeps the screen's texts, award colours,
 * vehicle and camera in line with the road shown. The track builder's `selectedRoad` is the shared
 * selection: ChangeTrack writes it, builds and saves, and SetInfo copies it back into
 * `currentTrack` before filling the screen. SetInfo also swaps a forced vehicle in or out and
 * schedules the camera glide. Disable undoes the screen's effect on the camera and the vehicle.
 */
#include "levels/progress_keys.h"
#include "runs/level_select.h"

#include <cassert>
#include <string>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/widgets/text.h"
#include "platform/prefs/prefs.h"
#include "platform/util/number_text.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

constexpr glm::vec4 kEarnedTextColor{1.0f, 1.0f, 1.0f, 1.0f};


}  // namespace

LevelSelect::LevelSelect() {
  // Invoke finds an operation by its text, so "MoveCam" and "MoveOffset" have to match the strings
  // passed in SetInfo and OffsetCam.
  DefineOperation("MoveCam", &LevelSelect::MoveCam);
  DefineOperation("MoveOffset", &LevelSelect::MoveOffset);
  DefineOperation("Disable", &LevelSelect::Disable);
}

void LevelSelect::Start() {
  if (const TrackBuilder* builder = trackBuilder.Get()) currentTrack = builder->selectedRoad;
  SetInfo();
}

void LevelSelect::OnEnable() { MoveCam(); }

void LevelSelect::Disable() {
  if (CamFollow* cam = selectCam.Get()) cam->MoveToStart();
  // Runs even when no vehicle was forced; with no valid stored choice and nothing remembered, it
  // keeps the vehicle already shown.
  RestorePlayerVehicle();
  hasSetVehicle = false;
}

// Reads `currentTrack`, not the builder's `selectedRoad`, so SetInfo has to copy the selection
// first. An index out of range gives null.
const Road* LevelSelect::ShownRoad() const {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder || builder->selectedPack < 0 || builder->selectedPack >= static_cast<int>(builder->levelPacks.size()))
    return nullptr;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  if (!pack || currentTrack < 0 || currentTrack >= static_cast<int>(pack->levels.size())) return nullptr;
  return pack->levels[static_cast<std::size_t>(currentTrack)].Get();
}

void LevelSelect::ChangeTrack(int direction) {
  TrackBuilder* builder = trackBuilder.Get();
  if (!builder || builder->selectedPack < 0 || builder->selectedPack >= static_cast<int>(builder->levelPacks.size()))
    return;
  const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(builder->selectedPack)].Get();
  assert(pack && !pack->levels.empty() && "the level selection needs a pack with at least one road");
  // Where asserts are compiled out, this still stops an empty pack, for which the ring below would
  // have no valid index.
  if (!pack || pack->levels.empty()) return;
  const int count = static_cast<int>(pack->levels.size());

  // 1-3. The ring: past the last road comes the first; before the first, the last.
  currentTrack += direction;
  // With 5 roads, +1 from 4 gives 5 and lands on 0, and -1 from 0 lands on 4. This is not a
  // modulo: a larger step past either end also stops at the first or last road.
  if (currentTrack >= count) {
    currentTrack = 0;
  } else if (currentTrack < 0) {
    currentTrack = count - 1;
  }
  // Has to come before SetInfo, which reloads `currentTrack` from the builder and would otherwise
  // undo the step.
  builder->selectedRoad = currentTrack;

  // 4-6. The old road's scripts go with it; the new one is built in this screen's scene.
  if (CarCode* code = carCode.Get()) code->ClearPhysics();
  builder->BuildRoad(gameObject().GetScene(), false);
  builder->SaveSelection();
  SetInfo();
}

void LevelSelect::SetInfo() {
  if (const TrackBuilder* builder = trackBuilder.Get()) currentTrack = builder->selectedRoad;
  const Road* road = ShownRoad();
  // With no road to show, the earlier texts, vehicle and camera stay as they are.
  if (!road) return;
  SetText(levelTitle, road->name);

  // A road never completed has no best time, whatever else is stored for it.
  const std::string time = FormatTime(Prefs().GetRecordFloat(RoadKeys(*road).Time()));
  // The test is on the formatted text, so any stored time that formats as "0.00s" counts as no
  // record and hides the command count too.
  const bool completed = time != "0.00s";
  SetText(bestTime, completed ? time : kNoRecord);
  SetText(leastCommands, completed ? std::to_string(Prefs().GetRecordInt(RoadKeys(*road).Commands())) : kNoRecord);

  ShowGoals(*road);
  ApplyForcedVehicle(*road);
  Invoke("MoveCam", kMoveCamDelay);
}

void LevelSelect::ShowGoals(const Road& road) {
  SetText(timeGoal, "Beat a time of <color=#FFD038>" + FormatFixed2(road.goalTime) + "s</color>");
  SetText(commandGoal, "Use only <color=#FFD038>" + FormatGeneral(road.goalCommands) + "</color> commands");
  // Only an exact 1 is an earned award.
  const bool earned[] = {Prefs().GetInt(RoadKeys(road).Complete()) == 1, Prefs().GetInt(RoadKeys(road).TimeAward()) == 1,
                         Prefs().GetInt(RoadKeys(road).CommandAward()) == 1};
  // `earned`, `lines` and `icons` are read by the same index, so all three keep the order
  // complete, time, command.
  const Handle<Text>* lines[] = {&completeGoal, &timeGoal, &commandGoal};
  const Handle<UiImage>* icons[] = {&award1, &award2, &award3};
  for (int i = 0; i < 3; ++i) {
    if (Text* line = lines[i]->Get()) line->color = earned[i] ? kEarnedTextColor : noAwardTextColor;
    if (UiImage* icon = icons[i]->Get()) icon->color = earned[i] ? awardColor : noAwardColor;
  }
}

void LevelSelect::ApplyForcedVehicle(const Road& road) {
  SelectVehicle* vehicles = selectVehicle.Get();
  if (!vehicles) return;
  if (road.forceVehicleType != -1) {
    // A road forcing the vehicle already shown changes nothing, the flag included.
    if (road.forceVehicleType == vehicles->currentVehicle) return;
    // Remembered only for the first forced road in a row. If the player shows vehicle 2 and the
    // next roads force 5 and then 3, this stays 2; saving again would take 5 for the player's
    // choice.
    if (!hasSetVehicle) vehicleBeforeForce = vehicles->currentVehicle;
    hasSetVehicle = true;
    ShowVehicle(road.forceVehicleType);
    return;
  }
  if (hasSetVehicle) {
    RestorePlayerVehicle();
    hasSetVehicle = false;
  }
}

void LevelSelect::ShowVehicle(int vehicle) {
  SelectVehicle* vehicles = selectVehicle.Get();
  if (!vehicles) return;
  // The vehicle screen's refresh stores nothing: the player's own choice stays in the store. A
  // forced vehicle is shown in its own colours.
  vehicles->currentVehicle = vehicle;
  vehicles->ChangeVehicle(0);
  vehicles->SetDefaultColor();
}

// A stored choice within the catalogue wins, then the vehicle remembered before forcing, then the
// one shown. With 6 vehicles, a stored 7 is ignored and a remembered 2 is used. Without a
// catalogue the count is 0, so no stored number is accepted.
void LevelSelect::RestorePlayerVehicle() {
  SelectVehicle* vehicles = selectVehicle.Get();
  if (!vehicles) return;
  const VehicleController2* catalogue = vehicles->controller.Get();
  const int count = catalogue ? static_cast<int>(catalogue->vehicles.size()) : 0;
  int vehicle = vehicleBeforeForce >= 0 ? vehicleBeforeForce : vehicles->currentVehicle;
  if (Prefs().HasKey(StoreKey::SelectedVehicle)) {
    const int stored = Prefs().GetInt(StoreKey::SelectedVehicle);
    if (stored >= 0 && stored < count) vehicle = stored;
  }
  // Forgotten once used, so that a later call with nothing forced does not bring back an outdated
  // vehicle.
  vehicleBeforeForce = -1;
  vehicles->currentVehicle = vehicle;
  vehicles->currentIndex = vehicles->GetIndex(vehicle);
  vehicles->ChangeVehicle(0);
  vehicles->GetColor();
}

void LevelSelect::MoveCam() {
  CamFollow* cam = selectCam.Get();
  // A glide is a routine of the camera; a hidden camera has nothing to move.
  if (cam && targetCam && cam->gameObject().ActiveInHierarchy()) cam->StartRoutine(cam->MoveToCam(targetCam));
}

void LevelSelect::OffsetCam() { Invoke("MoveOffset", kOffsetDelay); }

void LevelSelect::MoveOffset() {
  if (CamMoveToFit* framing = levelViewCam.Get()) framing->OffsetCameraOnPoint();
  MoveCam();
}

// `vehicleBeforeForce` is not visited; at its initial -1, RestorePlayerVehicle falls back to the
// stored or shown vehicle.
void LevelSelect::VisitFields(FieldVisitor& v) {
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "currentTrack", currentTrack);
  Field(v, "levelTitle", levelTitle);
  Field(v, "bestTime", bestTime);
  Field(v, "leastCommands", leastCommands);
  Field(v, "completeGoal", completeGoal);
  Field(v, "timeGoal", timeGoal);
  Field(v, "commandGoal", commandGoal);
  Field(v, "award1", award1);
  Field(v, "award2", award2);
  Field(v, "award3", award3);
  Field(v, "noAwardTextColor", noAwardTextColor);
  Field(v, "noAwardColor", noAwardColor);
  Field(v, "awardColor", awardColor);
  Field(v, "selectCam", selectCam);
  Field(v, "targetCam", targetCam);
  Field(v, "levelViewCam", levelViewCam);
  Field(v, "carCode", carCode);
  Field(v, "selectVehicle", selectVehicle);
  Field(v, "hasSetVehicle", hasSetVehicle);
}

}  // namespace voltrix
