#pragma once
// The engine: owns every object and scene and runs the frame loop in the documented order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace voltrix {

/// One frame: start pass; the fixed steps due (each: FixedUpdate, physics, fixed-step routines,
/// that step's zero-delay calls); Update; frame routines; due deferred calls; LateUpdate;
/// drawing; end-of-frame routines; pending destruction and scene unloads.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of this thread (only one at a time).
  static Engine& Get();
  static bool Exists();

  /// Advances one frame of `realDeltaSeconds` of real time.
  void Frame(float realDeltaSeconds);

  /// Called once per fixed step after FixedUpdate, with the step length (the physics layer).
  void SetFixedStepHook(std::function<void(float)> hook) { fixedStepHook = std::move(hook); }
  /// Called once per frame between LateUpdate and the end-of-frame routines (the renderer).
  void SetDrawHook(std::function<void()> hook) { drawHook = std::move(hook); }

  struct ObjectSlot {
    std::uint64_t creationOrder;
    std::unique_ptr<GameObject> object;  // null once destroyed, until the end-of-frame compaction
  };
  /// Every object, in creation order (some may be pending destruction, some slots empty).
  const std::vector<ObjectSlot>& Objects() const { return objects; }

  /// Destroys the pending objects and the scenes being unloaded now (the end of a frame does it).
  void FinishDestruction();
  void FinishSceneUnloads();

  struct Impl;
  Impl& State() { return *impl; }

 private:
  friend class GameObject;
  std::unique_ptr<Impl> impl;
  friend struct Lifecycle;
  std::vector<ObjectSlot> objects;
  std::function<void(float)> fixedStepHook;
  std::function<void()> drawHook;
  ObjectRegistry registry;
  ObjectRegistry* previousRegistry = nullptr;
};

}  // namespace voltrix
