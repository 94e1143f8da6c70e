#pragma once
// The hint that a newly unlocked vehicle has not been looked at yet.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

/// Shows `message` whenever it is shown while the last unlocked vehicle differs from the last
/// one the player has seen ("LastUnlockedVehicle" against "SeenNewVehicle" in the store).
class NewVehicleMessage final : public Component {
 public:
  VOLTRIX_COMPONENT(NewVehicleMessage)
  /// The hint to show.
  Handle<GameObject> message;

  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override { Field(v, "message", message); }
};

}  // namespace voltrix
