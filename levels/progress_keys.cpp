/*
 * Builds stored-progress keys from their owners: a road's or pack's name, or a number (3 gives
 * "3VehicleUnlocked").
 */
#include "levels/progress_keys.h"

#include "levels/level_catalogue.h"

namespace voltrix {

RoadKeys::RoadKeys(const Road& road) : road(road.name) {}

PackKeys::PackKeys(const LevelPack& pack) : pack(pack.gameObject().name) {}

std::string VehicleUnlockedKey(int vehicle) { return std::to_string(vehicle) + "VehicleUnlocked"; }

}  // namespace voltrix
