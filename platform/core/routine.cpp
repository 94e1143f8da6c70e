/*
 * Runs coroutines from one wait to the next. Start takes over the coroutine frame and calls
 * Resume, which runs it to its next suspension and then either destroys it or has File put its id
 * on the list for that kind of wait. ResumeFrameWaiters and ResumeList later drain those lists
 * back into Resume. The lists hold ids, not pointers, so an id whose entry has left the routines
 * map is simply skipped.
 */
#include "platform/core/routine.h"

#include "platform/core/engine_state.h"

namespace voltrix {

namespace {
// Float game clocks accumulate rounding; a wait that is due within this much counts as due.
constexpr double kTimeSlack = 1e-7;
}  // namespace

// Reads false as soon as a stop is requested, even while the routine's frame is still executing.
bool RoutineHandle::Running() const {
  if (id == 0 || !Engine::Exists()) return false;
  const auto& routines = Engine::Get().State().routines;
  auto it = routines.find(id);
  return it != routines.end() && !it->second.stopRequested;
}

// Runs the routine up to its first wait before returning, so one that never waits has already
// ended and the returned id is stale.
std::uint64_t RoutineScheduler::Start(Engine::Impl& state, Component& owner, Routine routine) {
  const std::uint64_t id = state.nextRoutineId++;
  RoutineEntry entry;
  entry.coroutine = routine.Release();
  entry.owner = &owner;
  state.routines.emplace(id, std::move(entry));
  Resume(state, id);
  return id;
}

void RoutineScheduler::Stop(Engine::Impl& state, std::uint64_t id) {
  auto it = state.routines.find(id);
  if (it == state.routines.end()) return;
  if (it->second.running) {
    // Its frame is executing (it stopped itself, or its owner went): end it when it suspends.
    it->second.stopRequested = true;
    // Destroying a coroutine that is not suspended is undefined behaviour; Resume checks the flag
    // once control comes back to it.
    return;
  }
  it->second.coroutine.destroy();
  state.routines.erase(it);
}

// Collects the ids first, because Stop erases from the map and would invalidate the iterator of
// the loop over it.
void RoutineScheduler::StopAllOf(Engine::Impl& state, const Component& owner) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, entry] : state.routines)
    if (entry.owner == &owner) ids.push_back(id);
  for (std::uint64_t id : ids) Stop(state, id);
}

void RoutineScheduler::Resume(Engine::Impl& state, std::uint64_t id) {
  auto it = state.routines.find(id);
  if (it == state.routines.end()) return;
  Routine::Handle coroutine = it->second.coroutine;
  // Cleared so that suspending on something other than the engine's waits leaves None, which File
  // asserts against.
  coroutine.promise().wait = WaitKind::None;
  it->second.running = true;
  coroutine.resume();
  // The map may have grown while it ran; look the entry up again.
  it = state.routines.find(id);
  RoutineEntry& entry = it->second;
  entry.running = false;
  if (entry.stopRequested || coroutine.done()) {
    coroutine.destroy();
    state.routines.erase(it);
    return;
  }
  File(state, id, entry);
}

void RoutineScheduler::File(Engine::Impl& state, std::uint64_t id, RoutineEntry& entry) {
  auto& promise = entry.coroutine.promise();
  entry.wait = promise.wait;
  entry.registeredFrame = state.frameCount;
  entry.condition = std::move(promise.condition);
  switch (entry.wait) {
    case WaitKind::GameSeconds:
      // The promise carries a duration and the entry an absolute time: a wait of 2 s filed at time
      // 5 wakes at 7.
      entry.wakeTime = state.Now() + promise.wakeTime;
      state.frameWaiters.push_back(id);
      break;
    case WaitKind::RealSeconds:
      entry.wakeTime = state.realTime + promise.wakeTime;
      state.frameWaiters.push_back(id);
      break;
    case WaitKind::NextFrame:
    case WaitKind::Condition:
      state.frameWaiters.push_back(id);
      break;
    case WaitKind::EndOfFrame:
      state.endOfFrameWaiters.push_back(id);
      break;
    case WaitKind::NextFixedStep:
      state.fixedWaiters.push_back(id);
      break;
    case WaitKind::None:
      assert(false && "a routine may only await the engine's waits");
      break;
  }
}

// A routine filed in frame 10 is first considered in frame 11, even for a wait of 0 seconds. The
// time slack makes a wake time of 7 due at 6.99999995.
bool RoutineScheduler::Ready(const Engine::Impl& state, const RoutineEntry& entry) {
  // Nothing filed in this frame resumes before the next one.
  if (entry.registeredFrame >= state.frameCount) return false;
  switch (entry.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return state.gameTime + kTimeSlack >= entry.wakeTime;
    case WaitKind::RealSeconds: return state.realTime + kTimeSlack >= entry.wakeTime;
    // An empty condition counts as met, as calling an empty std::function would throw.
    case WaitKind::Condition: return !entry.condition || entry.condition();
    default: return false;
  }
}

void RoutineScheduler::ResumeFrameWaiters(Engine::Impl& state) {
  std::vector<std::uint64_t> waiting;
  // Emptied before the loop because Resume can append to frameWaiters, which would invalidate
  // iteration over it.
  waiting.swap(state.frameWaiters);
  std::vector<std::uint64_t> still;
  still.reserve(waiting.size());
  for (std::uint64_t id : waiting) {
    auto it = state.routines.find(id);
    if (it == state.routines.end() || it->second.stopRequested) continue;
    const RoutineEntry& entry = it->second;
    // While its owner's scene unloads a routine keeps its place in the list but does not run.
    if (Lifecycle::OwnerSceneUnloading(*entry.owner) || !Ready(state, entry)) {
      still.push_back(id);
      continue;
    }
    Resume(state, id);
  }
  // Those that waited again while resuming were filed into frameWaiters meanwhile.
  still.insert(still.end(), state.frameWaiters.begin(), state.frameWaiters.end());
  state.frameWaiters.swap(still);
}

// Does not ask Ready, so a wait filed earlier in the same frame can end here. Routines that wait
// on the same list again are filed into it during the loop and stay for the next call.
void RoutineScheduler::ResumeList(Engine::Impl& state, std::vector<std::uint64_t>& list) {
  std::vector<std::uint64_t> waiting;
  waiting.swap(list);
  std::vector<std::uint64_t> still;
  for (std::uint64_t id : waiting) {
    auto it = state.routines.find(id);
    if (it == state.routines.end() || it->second.stopRequested) continue;
    if (Lifecycle::OwnerSceneUnloading(*it->second.owner)) {
      still.push_back(id);
      continue;
    }
    Resume(state, id);
  }
  still.insert(still.end(), list.begin(), list.end());
  list.swap(still);
}

void RoutineScheduler::DestroyAll(Engine::Impl& state) {
  for (auto& [id, entry] : state.routines) entry.coroutine.destroy();
  state.routines.clear();
  state.frameWaiters.clear();
  state.endOfFrameWaiters.clear();
  state.fixedWaiters.clear();
}

}  // namespace voltrix
