#include "presentation/new_vehicle_message.h"

#include "platform/prefs/prefs.h"

namespace voltrix {

void NewVehicleMessage::OnEnable() {
  const int unlocked = Prefs().GetInt("LastUnlockedVehicle");
  const int seen = Prefs().GetInt("SeenNewVehicle");
  // Never hidden here: the vehicle screen records the vehicle as seen.
  if (unlocked != seen)
    if (GameObject* hint = message.Get()) hint->SetActive(true);
}

}  // namespace voltrix
