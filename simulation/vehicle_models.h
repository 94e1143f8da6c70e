#pragma once
// Vehicle models from their content: a low-poly body of primitives, four wheels and a collision
// box, named as the vehicle controller expects ("FR", "FL", "BR", "BL" directly under the
// root, "Col" tagged "Vehicle", "Body" tagged "Body"). And the vehicle template of a level:
// the car object that carries the catalogue and the shared tuning, copied for every run.
#include <map>
#include <string>

#include "content/vehicle_content.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

/// Layer of the cars' collision parts; the wheel rays do not see it, so a car's rays never
/// stop on its own body.
inline constexpr int kVehicleLayer = 8;

/// Materials of the named finishes, shared by every model built with them.
using FinishMaterials = std::map<std::string, MaterialPtr>;

/// One shared "lit" material per finish of the content.
FinishMaterials MakeFinishMaterials(const VehicleContent& content);

/// Builds the model of `entry` (inactive, at the origin, under `parent`): its body painted
/// `paint`, or without one a material of its own in the entry's default colour.
GameObject* BuildVehicleModel(const VehicleEntryContent& entry, const FinishMaterials& finishes,
                              Transform* parent = nullptr, MaterialPtr paint = nullptr);

/// Builds the vehicle template (inactive, named "PlayerCar", tagged "Vehicle"): a rigid body
/// that starts kinematic, a VehicleController2 with the catalogue (one model per vehicle, kept
/// inactive under a "VehicleModels" holder), the class table and the tuning, four wheel mounts
/// and a skid-mark holder. With `paint`, every model's body is painted that one material (the
/// player's car colour, which repaints them all at once); without, each its own default.
GameObject* BuildVehicleTemplate(const VehicleContent& content, Transform* parent = nullptr,
                                 MaterialPtr paint = nullptr);

}  // namespace voltrix
