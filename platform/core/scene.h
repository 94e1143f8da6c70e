#pragma once
// Scenes: sets of root objects, each with a physics world of its own, loaded and unloaded by name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace voltrix {

class GameObject;

/// Per-scene state that a higher layer attaches (the physics world).
class SceneWorld {
 public:
  virtual ~SceneWorld() = default;
};

/// A scene; its objects go when it is unloaded.
class Scene final : public Object {
 public:
  explicit Scene(std::string name) : name(std::move(name)) {}
  ~Scene() override;
  const std::string& Name() const { return name; }
  /// Loaded and not on its way out.
  bool IsLoaded() const { return !unloading; }
  bool IsUnloading() const { return unloading; }
  /// The persistent scene keeps its objects across reloads of the main scene.
  bool IsPersistent() const { return persistent; }
  /// Root objects, in the order they joined the scene.
  std::vector<GameObject*> RootObjects() const;
  /// The physics world (or other per-scene state) of this scene, if one was made.
  SceneWorld* World() const { return world.get(); }
  /// Seconds of game time at which this scene was loaded.
  double LoadTime() const { return loadTime; }

 private:
  friend class SceneManager;
  friend class Engine;
  std::string name;
  std::unique_ptr<SceneWorld> world;
  std::shared_ptr<bool> unloadDone;
  bool unloading = false;
  bool persistent = false;
  double loadTime = 0;
};

/// Reports completion of an asynchronous scene operation.
class AsyncOperation {
 public:
  AsyncOperation() : done(std::make_shared<bool>(true)) {}
  explicit AsyncOperation(std::shared_ptr<bool> flag) : done(std::move(flag)) {}
  bool IsDone() const { return *done; }

 private:
  std::shared_ptr<bool> done;
};

/// Builds a scene's contents; registered by name.
using SceneBuilder = std::function<void(Scene&)>;
/// Makes a new scene's world (installed by the physics layer).
using SceneWorldFactory = std::function<std::unique_ptr<SceneWorld>(Scene&)>;

/// Scene operations of the running engine.
class SceneManager {
 public:
  /// Registers a builder under a scene name, for loading and reloading.
  static void Register(const std::string& name, SceneBuilder builder);
  /// Loads the named scene as the main scene (the active one); replaces every other scene but
  /// the persistent one.
  static Scene* LoadMain(const std::string& name);
  /// Reloads the main scene from scratch at the end of this frame: every component starts
  /// again; persistent objects survive.
  static void ReloadMain();
  /// Loads a registered scene beside the others. Null if no such scene is registered.
  static Scene* LoadAdditive(const std::string& name);
  /// Creates an empty scene with a world of its own.
  static Scene* Create(const std::string& name);
  /// Starts unloading: its objects are never updated again and are gone by the end of the frame.
  static AsyncOperation UnloadAsync(Scene* scene);
  /// The scene new objects go into.
  static Scene* Active();
  static void SetActive(Scene* scene);
  static Scene* Main();
  /// The scene of objects that survive reloads.
  static Scene* Persistent();
  /// A loaded scene by name (the first if several share it), or null.
  static Scene* ByName(const std::string& name);
  /// Every loaded scene, in load order.
  static std::vector<Scene*> Loaded();
  /// True while the scene exists and is not unloading.
  static bool IsValid(const Handle<Scene>& scene);
  /// Moves a root object and its hierarchy into the scene.
  static void MoveToScene(GameObject& root, Scene& scene);
  /// Keeps a root object (and its hierarchy) across reloads.
  static void DontDestroyOnLoad(GameObject& root);
  /// Installs the maker of per-scene worlds.
  static void SetWorldFactory(SceneWorldFactory factory);
};

}  // namespace voltrix
