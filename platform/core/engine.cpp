#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine_state.h"

namespace voltrix {

namespace {
// One engine per thread: the server verifies runs on several threads, each with its own.
thread_local Engine* g_engine = nullptr;
}  // namespace

Engine::Engine() {
  assert(!g_engine && "one engine at a time");
  previousRegistry = ObjectRegistry::Current();
  ObjectRegistry::Current() = &registry;
  g_engine = this;
  impl = std::make_unique<Impl>();
  auto persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent->persistent = true;
  impl->persistentScene = persistent.get();
  impl->scenes.push_back(std::move(persistent));
  // Until a main scene is loaded, objects go into an untitled one.
  auto untitled = std::make_unique<Scene>("Untitled");
  impl->mainScene = impl->activeScene = untitled.get();
  impl->scenes.push_back(std::move(untitled));
}

Engine::~Engine() {
  // Everything is told it goes, then freed while the registry still exists.
  for (auto& slot : objects) {
    GameObject* o = slot.object.get();
    if (o && !o->transform().Parent()) Destroy(o);
  }
  FinishDestruction();
  RoutineScheduler::DestroyAll(*impl);
  objects.clear();
  impl->scenes.clear();
  impl.reset();
  g_engine = nullptr;
  ObjectRegistry::Current() = previousRegistry;
}

Engine& Engine::Get() {
  assert(g_engine && "no engine is running");
  return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

namespace {

// Makes the passes' member lists again when components came, went or changed activity.
void BuildPassMembers(Engine::Impl& state) {
  if (state.passMembersBuilt == state.activityChanges) return;
  state.passMembersBuilt = state.activityChanges;
  for (auto& members : state.passMembers) members.clear();
  for (std::size_t place = 0; place < state.behaviours.size(); ++place) {
    const Engine::Impl::Behaviour& b = state.behaviours[place];
    if (!b.component || !b.component->IsActiveAndEnabled()) continue;
    for (std::size_t slot = 0; slot < state.passMembers.size(); ++slot)
      if (!(b.idlePasses & (1u << slot))) state.passMembers[slot].push_back(place);
  }
}

// `slot`: 0 fixed update, 1 update, 2 late update (the bit 1 << slot of the idle passes).
template <class Call>
void ForEachUpdatable(Engine::Impl& state, std::size_t slot, Call call) {
  BuildPassMembers(state);
  const std::uint8_t pass = static_cast<std::uint8_t>(1u << slot);
  // Components added during the pass wait for the next one; no place moves during a pass.
  const std::size_t end = state.behaviours.size();
  bool learned = false;
  for (std::size_t i = 0; i < state.passMembers[slot].size(); ++i) {
    const std::size_t place = state.passMembers[slot][i];
    if (place >= end) break;
    Component* c = state.behaviours[place].component;
    if (!c || !Lifecycle::Updatable(*c)) continue;
    call(*c);
    if (Lifecycle::IdlePasses(*c) & pass) {
      state.behaviours[place].idlePasses |= pass;
      learned = true;
    }
    if (state.passMembersBuilt != state.activityChanges) {
      // The call enabled or disabled components: those later in the order count at once.
      BuildPassMembers(state);
      const auto& members = state.passMembers[slot];
      i = static_cast<std::size_t>(std::upper_bound(members.begin(), members.end(), place) - members.begin()) - 1;
      learned = false;  // the new lists leave out what was learned
    }
  }
  if (learned)
    std::erase_if(state.passMembers[slot], [&](std::size_t place) {
      return (state.behaviours[place].idlePasses & pass) != 0;
    });
}

void StartPass(Engine::Impl& state) {
  while (!state.pendingStart.empty()) {
    std::vector<Handle<Component>> pending;
    pending.swap(state.pendingStart);
    for (const Handle<Component>& h : pending)
      if (Component* c = h.Get()) Lifecycle::RunStart(*c);
  }
}

bool InvokeOwnerLive(const InvokeEntry& entry) {
  Component* owner = entry.owner.Get();
  return owner && !owner->gameObject().IsBeingDestroyed() &&
         !Lifecycle::OwnerSceneUnloading(*owner);
}

void RunFixedStepInvokes(Engine::Impl& state) {
  // Issue order; calls issued by these calls run in the same pass.
  for (std::size_t i = 0; i < state.fixedInvokes.size(); ++i) {
    InvokeEntry entry = state.fixedInvokes[i];
    if (InvokeOwnerLive(entry)) entry.call();
  }
  state.fixedInvokes.clear();
}

void RunDueInvokes(Engine::Impl& state) {
  std::vector<InvokeEntry> due, later;
  for (InvokeEntry& entry : state.invokes) {
    if (entry.dueTime <= state.gameTime + 1e-7 && InvokeOwnerLive(entry)) {
      due.push_back(std::move(entry));
    } else if (entry.owner) {
      later.push_back(std::move(entry));
    }
  }
  state.invokes.swap(later);
  std::stable_sort(due.begin(), due.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
    return a.dueTime != b.dueTime ? a.dueTime < b.dueTime : a.sequence < b.sequence;
  });
  for (InvokeEntry& entry : due) {
    // An earlier call this frame may have destroyed or cancelled its owner's calls.
    if (InvokeOwnerLive(entry)) entry.call();
  }
}

}  // namespace

void Engine::Frame(float realDeltaSeconds) {
  Impl& state = *impl;
  state.frameCount++;
  state.unscaledDeltaTime = realDeltaSeconds;
  state.deltaTime = realDeltaSeconds * state.timeScale;
  state.realTime += realDeltaSeconds;
  state.unscaledTime += realDeltaSeconds;

  StartPass(state);

  // Fixed steps due from scaled time; a backlog beyond the cap is dropped, not run later.
  state.fixedAccumulator += state.deltaTime;
  const double step = state.fixedDeltaTime;
  int steps = 0;
  // A step asked for on its own (a paused game stepped once) advances game time by its length.
  int requested = state.requestedSteps;
  state.requestedSteps = 0;
  while ((state.fixedAccumulator + 1e-9 >= step || requested > 0) && steps < state.maxFixedSteps) {
    if (state.fixedAccumulator + 1e-9 >= step) {
      state.fixedAccumulator -= step;
    } else {
      --requested;
      state.gameTime += step;
    }
    ++steps;
    state.inFixedStep = true;
    state.fixedTime += step;
    state.fixedStepCount++;
    StartPass(state);
    ForEachUpdatable(state, 0, [](Component& c) { c.FixedUpdate(); });
    if (fixedStepHook) fixedStepHook(state.fixedDeltaTime);
    RoutineScheduler::ResumeList(state, state.fixedWaiters);
    RunFixedStepInvokes(state);
    state.inFixedStep = false;
  }
  if (steps == state.maxFixedSteps && state.fixedAccumulator >= step)
    state.fixedAccumulator = std::fmod(state.fixedAccumulator, step);

  state.gameTime += state.deltaTime;
  StartPass(state);
  ForEachUpdatable(state, 1, [](Component& c) { c.Update(); });
  RoutineScheduler::ResumeFrameWaiters(state);
  RunDueInvokes(state);
  ForEachUpdatable(state, 2, [](Component& c) { c.LateUpdate(); });
  if (drawHook) drawHook();
  RoutineScheduler::ResumeList(state, state.endOfFrameWaiters);
  FinishDestruction();
  FinishSceneUnloads();
  if (state.reloadRequested) {
    state.reloadRequested = false;
    const std::string name = state.mainScene ? state.mainScene->Name() : std::string();
    if (state.builders.count(name)) SceneManager::LoadMain(name);
  }
}

void Engine::FinishDestruction() {
  Impl& state = *impl;
  // OnDestroy may ask for more destruction; keep going until nothing is pending.
  while (!state.pendingDestroyObjects.empty() || !state.pendingDestroyComponents.empty()) {
    std::vector<Handle<Component>> components;
    components.swap(state.pendingDestroyComponents);
    for (const Handle<Component>& h : components)
      if (Component* c = h.Get()) Lifecycle::DestroyComponentNow(*this, *c);
    std::vector<Handle<GameObject>> roots;
    roots.swap(state.pendingDestroyObjects);
    for (const Handle<GameObject>& h : roots)
      if (GameObject* o = h.Get()) Lifecycle::DestroyObjectNow(*this, *o);
  }
  if (state.needsCompaction) {
    std::erase_if(state.behaviours, [](const Impl::Behaviour& b) { return !b.component; });
    state.activityChanges++;
    std::erase_if(objects, [](const ObjectSlot& slot) { return !slot.object; });
    state.needsCompaction = false;
  }
}

void Engine::FinishSceneUnloads() {
  Impl& state = *impl;
  bool any = std::any_of(state.scenes.begin(), state.scenes.end(),
                         [](const auto& s) { return s->unloading; });
  if (!any) return;
  for (const auto& scene : state.scenes) {
    if (!scene->unloading) continue;
    for (GameObject* root : scene->RootObjects()) Destroy(root);
  }
  FinishDestruction();
  for (auto it = state.scenes.begin(); it != state.scenes.end();) {
    Scene* scene = it->get();
    if (!scene->unloading) {
      ++it;
      continue;
    }
    if (state.mainScene == scene) state.mainScene = nullptr;
    if (state.activeScene == scene) state.activeScene = state.mainScene;
    *scene->unloadDone = true;
    it = state.scenes.erase(it);
  }
}

}  // namespace voltrix
