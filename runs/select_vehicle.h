#pragma once
// The vehicle selection screen. The player steps through the vehicles in a fixed display order;
// each is shown as a model at the world origin, built up by the scan effect, with its name and
// four stat bars (torque, speed, braking, steering) scaled between the weakest and strongest
// vehicle class, and, for a vehicle not unlocked yet, a lock with what it takes. Stepping onto an
// unlocked vehicle selects it at once and stores the choice; the body colour is chosen from
// swatches and paints every vehicle through one shared material.
//
// The same component keeps the display model in the world between runs: the program runner
// removes it when a run starts and asks for it again when the run stops, and the level selection
// swaps a road's forced vehicle in through it.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "simulation/car_color.h"

namespace voltrix {

class CarCode;
class CamFollow;
class ScanEffect;
class VehicleController2;

/// The vehicle selection screen.
class SelectVehicle final : public Component {
 public:
  VOLTRIX_COMPONENT(SelectVehicle)
  SelectVehicle();
  SelectVehicle(const SelectVehicle&) = default;

  /// Holds the catalogue `vehicles`, the class table `vehicletypes` and `selectedVehicle`.
  Handle<VehicleController2> controller;
  /// The program runner; receives `loadedVehicle`.
  Handle<CarCode> carCode;
  /// Set in the scene; not read here.
  Handle<GameObject> carCam;
  /// Position of the shown vehicle in `vehicleSelectOrder`.
  int currentIndex = 0;
  /// Number of the shown vehicle, an index into the catalogue.
  int currentVehicle = 0;
  /// The main camera's controller; it follows the display model.
  Handle<CamFollow> selectCam;
  /// The pose the main camera glides to while the screen is open.
  Handle<Camera> targetCam;
  /// The body paint every vehicle model shares: setting its colour repaints them all.
  MaterialPtr mainVehicleColor;
  Handle<Text> vehicleName;
  /// The stat bars; a bar's height shows its value.
  Handle<RectTransform> torqueBar;
  Handle<RectTransform> speedBar;
  Handle<RectTransform> brakingBar;
  Handle<RectTransform> steeringBar;
  /// Bar height of the weakest value, and the height added for the strongest (interface units).
  float barStartSize = 0.0f;
  float barMaxSize = 0.0f;
  /// The range of each stat over every class; only ever widened, so loading again changes
  /// nothing.
  float torqueMax = 0.0f, speedMax = 0.0f, brakeMax = 0.0f, steerMax = 0.0f;
  float torqueMin = 100000.0f, speedMin = 100000.0f, brakeMin = 100000.0f, steerMin = 100000.0f;
  /// The current display model, or none.
  Handle<GameObject> placeHolder;
  Handle<ScanEffect> scanner;
  /// Cut value at which a display model's scan starts, and the scan's speed (cut units per
  /// second of game time).
  float scanStart = 0.0f;
  float scanSpeed = 4.0f;
  /// Set in the scene; not used.
  float gridScale = 1.0f;
  /// The lock over a locked vehicle; the award part of it; the special-achievement part of it.
  Handle<GameObject> lockOverlay;
  Handle<GameObject> lockStars;
  Handle<GameObject> unlockReason;
  /// Award progress ("12/30"), and the vehicle's `howToUnlock` text.
  Handle<Text> lockStarsText;
  Handle<Text> howToUnlockText;
  /// Shown while the most recently unlocked vehicle is on show.
  Handle<GameObject> newMessage;
  /// A badge outside this screen, shown while a newly unlocked vehicle has not been seen here.
  Handle<GameObject> newButtonMessage;
  /// Display order: vehicle numbers; entry 0 is also the default vehicle.
  std::vector<int> vehicleSelectOrder;

  void Start() override;

  /// Restores the stored choice and colour, shows it, and hides this screen.
  void LoadSelection();
  /// Opening the screen: the camera glides to `targetCam`.
  void Enable();
  /// Closing the screen: the camera glides back, and a vehicle left on show that is not the
  /// stored choice (a locked one) gives way to the stored vehicle and colour.
  void Disable();
  /// +1 next, -1 previous, 0 shows `currentVehicle` again storing nothing.
  void ChangeVehicle(int direction);
  /// Paints the stored colour (or the shown vehicle's default).
  void GetColor();
  /// Paints the shown vehicle's default colour; stores nothing.
  void SetDefaultColor();
  /// Paints the swatch's colour and stores it as the player's.
  void SetColor(const UiImage* image);
  /// Builds the display model of `currentVehicle` at the origin, scanned in, followed by the camera.
  void SpawnPlaceHolder();
  void DestroyPlaceHolder();
  /// The first position of `vehicle` in the order, or `vehicle` itself when it is not in it.
  int GetIndex(int vehicle) const;

  /// Whether the vehicle is unlocked (award count and special achievement) by the stored progress.
  bool IsUnlocked(int vehicle) const;

  void VisitFields(FieldVisitor& v) override;

 private:
  void Next() { ChangeVehicle(1); }
  void Previous() { ChangeVehicle(-1); }
  void Refresh() { ChangeVehicle(0); }
  void SetBars(int vehicle);
  bool ShowLocks(int vehicle);
  void Paint(const glm::vec4& colour);
  glm::vec4 DefaultColor() const;
  int VehicleCount() const;
};

/// A display order for a catalogue: `first` (the starting vehicle), then the vehicles that need
/// nothing, then those that need awards by how many, then those that need a special
/// achievement; catalogue order within each.
std::vector<int> VehicleSelectOrder(const VehicleController2& catalogue, int first);

}  // namespace voltrix
