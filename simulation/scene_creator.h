#pragma once
// The scene creator: every run of a car program gets a new, empty scene with a physics world of
// its own, named "MainPhysicsScene" followed by a run count, so a scene still unloading never
// shares its name with the next one.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"

namespace voltrix {

/// Creates and removes the simulation scenes of the level screen.
class SceneCreator final : public Component {
 public:
  VOLTRIX_COMPONENT(SceneCreator)

  /// The simulation scene created last; invalid before the first creation.
  Handle<Scene> scene;
  /// The physics world of `scene`.
  PhysicsWorldRef physicsScene;
  /// Scenes this component has created; the next scene's name ends in it.
  std::int32_t sceneCount = 0;

  /// Creates "MainPhysicsScene<sceneCount>" with its own world and counts it. Does not remove
  /// the previous scene: callers call RemoveOldScene first.
  void CreatePhysicsScene();
  /// Starts unloading `scene` if it is valid and loaded; otherwise does nothing.
  void RemoveOldScene();

  void VisitFields(FieldVisitor& v) override {
    Field(v, "scene", scene);
    Field(v, "sceneCount", sceneCount);
  }
};

}  // namespace voltrix
