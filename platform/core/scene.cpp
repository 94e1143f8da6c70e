/*
 * Keeps the engine's scenes and tracks which one is main and which is active. Loading creates the
 * scene and its world, makes it active and then runs the registered builder, so that new objects
 * land in it. Unloading here only marks a scene and hands out a shared completion flag; from then
 * on lookups by name and the loaded list pass it over. All state lives in the engine, so an engine
 * must exist before these calls.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/engine_state.h"
#include "platform/core/game_object.h"

namespace voltrix {

namespace {
Engine::Impl& State() { return Engine::Get().State(); }
}  // namespace

Scene::~Scene() = default;

// Scans the engine's whole object table, whose slots may be empty, so the cost grows with the
// objects of all scenes.
std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& slot : Engine::Get().Objects()) {
    GameObject* o = slot.object.get();
    if (o && o->GetScene() == this && !o->transform().Parent() && !o->IsBeingDestroyed())
      roots.push_back(o);
  }
  return roots;
}

void SceneManager::Register(const std::string& name, SceneBuilder builder) {
  State().builders[name] = std::move(builder);
}

// Leaves the active scene unchanged. Without a world factory the scene has no world until
// SetWorldFactory supplies one.
Scene* SceneManager::Create(const std::string& name) {
  Engine::Impl& state = State();
  auto scene = std::make_unique<Scene>(name);
  Scene* raw = scene.get();
  raw->loadTime = state.gameTime;
  state.scenes.push_back(std::move(scene));
  if (state.worldFactory) raw->world = state.worldFactory(*raw);
  return raw;
}

Scene* SceneManager::LoadAdditive(const std::string& name) {
  Engine::Impl& state = State();
  auto builder = state.builders.find(name);
  if (builder == state.builders.end()) return nullptr;
  Scene* scene = Create(name);
  // Objects the builder makes belong to the new scene.
  Scene* previousActive = state.activeScene;
  state.activeScene = scene;
  builder->second(*scene);
  // Restores the earlier active scene only if the builder left the new one active; a different
  // choice made by the builder stands.
  if (state.activeScene == scene) state.activeScene = previousActive;
  return scene;
}

Scene* SceneManager::LoadMain(const std::string& name) {
  Engine& engine = Engine::Get();
  Engine::Impl& state = engine.State();
  assert(state.builders.count(name) && "the main scene must be registered");
  // Replace every scene but the persistent one, at once.
  for (Scene* scene : Loaded())
    if (!scene->IsPersistent()) UnloadAsync(scene);
  // Finishes the unloads before the new scene is created, so old and new contents do not overlap.
  engine.FinishSceneUnloads();
  Scene* scene = Create(name);
  state.mainScene = scene;
  state.activeScene = scene;
  state.levelLoadTime = state.gameTime;
  state.builders[name](*scene);
  return scene;
}

// Only sets a flag, so a component may call it without its own scene being torn down during the
// call.
void SceneManager::ReloadMain() { State().reloadRequested = true; }

// A null or persistent scene yields an operation that is already done. Repeated calls for one
// scene share a flag, so their operations complete together.
AsyncOperation SceneManager::UnloadAsync(Scene* scene) {
  Engine::Impl& state = State();
  if (!scene || scene->IsPersistent()) return AsyncOperation();
  if (scene->unloading) return AsyncOperation(scene->unloadDone);
  scene->unloading = true;
  scene->unloadDone = std::make_shared<bool>(false);
  // The active scene falls back to the main one, or to null when the main scene is itself the one
  // unloading.
  if (state.activeScene == scene) state.activeScene = state.mainScene != scene ? state.mainScene : nullptr;
  return AsyncOperation(scene->unloadDone);
}

Scene* SceneManager::Active() { return State().activeScene; }

void SceneManager::SetActive(Scene* scene) {
  if (scene && !scene->IsUnloading()) State().activeScene = scene;
}

Scene* SceneManager::Main() { return State().mainScene; }

Scene* SceneManager::Persistent() { return State().persistentScene; }

Scene* SceneManager::ByName(const std::string& name) {
  for (const auto& scene : State().scenes)
    if (scene->Name() == name && !scene->IsUnloading()) return scene.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::Loaded() {
  std::vector<Scene*> loaded;
  for (const auto& scene : State().scenes)
    if (!scene->IsUnloading()) loaded.push_back(scene.get());
  return loaded;
}

// Get must come first, because the handle's arrow operator asserts that the target still exists.
bool SceneManager::IsValid(const Handle<Scene>& scene) {
  return scene.Get() && !scene->IsUnloading();
}

// A child moved alone would differ in scene from its parent and appear among no scene's roots,
// since RootObjects lists only parentless objects.
void SceneManager::MoveToScene(GameObject& root, Scene& scene) {
  assert(!root.transform().Parent() && "only root objects move between scenes");
  root.SetSceneRecursive(&scene);
}

// Climbs to the topmost parent first, so passing a child keeps its whole hierarchy and meets
// MoveToScene's precondition.
void SceneManager::DontDestroyOnLoad(GameObject& root) {
  MoveToScene(root.transform().Root()->gameObject(), *State().persistentScene);
}

void SceneManager::SetWorldFactory(SceneWorldFactory factory) {
  Engine::Impl& state = State();
  state.worldFactory = std::move(factory);
  // Scenes made before the factory was installed (the first scenes) get their world now.
  if (!state.worldFactory) return;
  // Worlds that already exist are kept, so installing a second factory affects only scenes still
  // without one.
  for (const auto& scene : state.scenes)
    if (!scene->world) scene->world = state.worldFactory(*scene);
}

}  // namespace voltrix
