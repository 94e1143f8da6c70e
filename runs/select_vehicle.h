#pragma once
// Vehicle selection: the display model of the chosen vehicle, shown in the level screen while
// the player edits (and removed while a run drives the real car).
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class CarCode;
class CamFollow;
class VehicleController2;

/// The vehicle selection screen's model keeper.
class SelectVehicle final : public Component {
 public:
  VOLTRIX_COMPONENT(SelectVehicle)

  /// Holds the vehicle catalogue.
  Handle<VehicleController2> controller;
  /// The program runner; receives `loadedVehicle`.
  Handle<CarCode> carCode;
  /// Number of the shown vehicle, an index into the catalogue.
  int currentVehicle = 0;
  /// The main camera's controller; it follows the display model.
  Handle<CamFollow> selectCam;
  /// The current display model, or none.
  Handle<GameObject> placeHolder;

  /// Builds the display model of `currentVehicle` at the origin and points the camera at it.
  void SpawnPlaceHolder();
  /// Destroys the display model.
  void DestroyPlaceHolder();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
