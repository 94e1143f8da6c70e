/*
 * Creation names a scene from the run count before raising it, then points both members at that
 * scene; removal unloads it.
 */
#include "simulation/scene_creator.h"

#include <string>

namespace voltrix {

void SceneCreator::CreatePhysicsScene() {
  Scene* created = SceneManager::Create("MainPhysicsScene" + std::to_string(sceneCount));
  scene = created;
  physicsScene = PhysicsWorldRef(created);
  sceneCount += 1;
}

void SceneCreator::RemoveOldScene() {
  if (SceneManager::IsValid(scene)) SceneManager::UnloadAsync(scene.Get());
}

}  // namespace voltrix
