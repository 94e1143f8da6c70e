#pragma once
// The spawner of a takedown road's scripted car: when its piece stands, it places a copy of the
// target car, gives it the road's program and colour, and has the player's runner step it.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

class SetAllMaterials;
class StandaloneCarCode;
class TrackBuilder;

/// Places the scripted car of a road and hands it to the player's runner. Acts once, when its
/// object first becomes active in a built road (Start).
class EnemyVehicleSpawner final : public Component {
 public:
  VOLTRIX_COMPONENT(EnemyVehicleSpawner)
  EnemyVehicleSpawner() = default;
  EnemyVehicleSpawner(const EnemyVehicleSpawner&) = default;

  /// The player's runner, which steps the scripted car.
  Handle<Component> mainCarCode;
  /// The track builder; the road it built last holds the program (a StandaloneProgram on the
  /// road's object).
  Handle<TrackBuilder> trackBuilder;
  /// The runner that drives the car.
  Handle<StandaloneCarCode> enemyVehicleCode;
  /// Template of the scripted car (carries a VehicleController2; its body should start
  /// kinematic, so the car stands until its first command).
  Handle<GameObject> enemyVehicle;
  /// The car starts with this node's world rotation (the spawner's own without one).
  Handle<Transform> rotationRef;
  /// Material of the finish zone, and the colour it gets when the spawner starts.
  MaterialPtr zoneMat;
  glm::vec4 zoneColor{1.0f};
  /// Material setter used to repaint the car.
  Handle<SetAllMaterials> setMats;
  /// The template's body material, and the material put in its place (it receives the
  /// program's `carColor`).
  MaterialPtr toReplace;
  MaterialPtr newMat;

  /// The spawn (steps 1 to 8 of the spawner's start).
  void Start() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
