#pragma once
// Internal: the running engine's state, shared by the core's own files only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace voltrix {

struct RoutineEntry {
  Routine::Handle coroutine;
  Component* owner = nullptr;  // routines are stopped before their owner goes
  WaitKind wait = WaitKind::None;
  double wakeTime = 0;
  std::function<bool()> condition;
  long registeredFrame = 0;
  bool running = false;
  bool stopRequested = false;
};

struct InvokeEntry {
  Handle<Component> owner;
  std::string name;
  double dueTime = 0;
  std::function<void()> call;
  std::uint64_t sequence = 0;
};

struct Engine::Impl {
  // Objects and components.
  struct Behaviour {
    std::uint64_t creationOrder;
    Component* component;  // null once destroyed, until the end-of-frame compaction
    /// Update passes the component's class does not implement, known after their first call;
    /// kept here so the loop skips them without touching the component.
    std::uint8_t idlePasses = 0;
  };
  std::vector<Behaviour> behaviours;  // creation order
  /// Per update pass (fixed, frame, late), the places in `behaviours` of the active and
  /// enabled components not known to skip it, in creation order: a pass costs what its own
  /// components cost, not what every component of every menu does. Built again at the start
  /// of a pass after any component was enabled or disabled, or the list compacted.
  std::array<std::vector<std::size_t>, 3> passMembers;
  std::uint64_t activityChanges = 1;  // counts enables, disables and compactions
  std::uint64_t passMembersBuilt = 0;  // the count the lists were built at
  std::vector<Handle<Component>> pendingStart;  // awaiting their Start
  std::vector<Handle<GameObject>> pendingDestroyObjects;
  std::vector<Handle<Component>> pendingDestroyComponents;
  std::uint64_t nextCreationOrder = 1;
  bool needsCompaction = false;

  // Scenes, in load order; the persistent one first.
  std::vector<std::unique_ptr<Scene>> scenes;
  Scene* activeScene = nullptr;
  Scene* mainScene = nullptr;
  Scene* persistentScene = nullptr;
  std::map<std::string, SceneBuilder> builders;
  SceneWorldFactory worldFactory;
  std::vector<std::shared_ptr<bool>> unloadFlags;
  bool reloadRequested = false;

  // Time.
  double gameTime = 0, unscaledTime = 0, fixedTime = 0, realTime = 0;
  double fixedAccumulator = 0;
  float deltaTime = 0, unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1.0f;
  int maxFixedSteps = 16;
  // Fixed steps asked for by Time::StepFixed, run in the next frame whatever the time scale.
  int requestedSteps = 0;
  long frameCount = 0, fixedStepCount = 0;
  bool inFixedStep = false;
  double levelLoadTime = 0;
  WallClock wallClock;
  int targetFrameRate = 60;

  // Routines (ordered by id: start order) and what each waits for.
  std::map<std::uint64_t, RoutineEntry> routines;
  std::uint64_t nextRoutineId = 1;
  std::vector<std::uint64_t> frameWaiters, endOfFrameWaiters, fixedWaiters;

  // Deferred calls.
  std::vector<InvokeEntry> invokes;       // due in the frame loop
  std::vector<InvokeEntry> fixedInvokes;  // zero-delay calls issued inside a fixed step
  std::uint64_t nextInvokeSequence = 1;

  double Now() const { return inFixedStep ? fixedTime : gameTime; }
};

// Routine scheduling, used by the engine loop and by components.
class RoutineScheduler {
 public:
  static std::uint64_t Start(Engine::Impl& state, Component& owner, Routine routine);
  static void Stop(Engine::Impl& state, std::uint64_t id);
  static void StopAllOf(Engine::Impl& state, const Component& owner);
  static void ResumeFrameWaiters(Engine::Impl& state);
  static void ResumeList(Engine::Impl& state, std::vector<std::uint64_t>& list);
  static void DestroyAll(Engine::Impl& state);

 private:
  static void Resume(Engine::Impl& state, std::uint64_t id);
  static void File(Engine::Impl& state, std::uint64_t id, RoutineEntry& entry);
  static bool Ready(const Engine::Impl& state, const RoutineEntry& entry);
};

// Lifecycle steps shared between objects, scenes and the loop.
struct Lifecycle {
  static void Wake(Component& component);
  static void Enable(Component& component);
  static void Disable(Component& component);
  static void MarkDestroyPending(GameObject& object);
  static void DestroyObjectNow(Engine& engine, GameObject& object);
  static void DestroyComponentNow(Engine& engine, Component& component);
  static bool OwnerSceneUnloading(const Component& component);
  static bool Updatable(const Component& component) {
    return component.activeAndEnabled && component.started && !component.destroyPending &&
           !OwnerSceneUnloading(component);
  }
  static void RunStart(Component& component);
  static std::uint8_t IdlePasses(const Component& component) { return component.idlePasses; }
};

}  // namespace voltrix
