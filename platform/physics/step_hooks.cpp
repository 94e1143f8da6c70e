/*
 * Keeps one process-wide list of step hooks, each held once and null ignored, and runs them on a
 * world in the order they were added.
 */
#include <algorithm>
#include <vector>

#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {

namespace {
std::vector<StepHook>& Hooks() {
  static std::vector<StepHook> hooks;
  return hooks;
}
}  // namespace

void AddStepHook(StepHook hook) {
  auto& hooks = Hooks();
  if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void RunStepHooks(PhysicsWorld& world, float dt) {
  for (StepHook hook : Hooks()) hook(world, dt);
}

}  // namespace voltrix::physics_detail
