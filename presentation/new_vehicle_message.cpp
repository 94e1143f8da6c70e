#include "presentation/new_vehicle_message.h"

#include "levels/progress_keys.h"
#include "platform/prefs/prefs.h"

namespace voltrix {

void NewVehicleMessage::OnEnable() {
  const int unlocked = Prefs().GetInt(StoreKey::LastUnlockedVehicle);
  const int seen = Prefs().GetInt(StoreKey::SeenNewVehicle);
  // Never hidden here: the vehicle screen records the vehicle as seen.
  if (unlocked != seen)
    if (GameObject* hint = message.Get()) hint->SetActive(true);
}

}  // namespace voltrix
