/*
 * Carries out what a component can ask of the engine: switching on and off, routines, operations
 * called by name and delayed calls. Operations live in the component, while routines and delayed
 * calls sit in lists inside the engine's state, shared by all components and marked with their
 * owner. So stopping or cancelling must filter by owner, and these methods need a running engine.
 */
#include "platform/core/component.h"

#include <algorithm>

#include "platform/core/engine_state.h"

namespace voltrix {

Component::~Component() = default;

Transform& Component::transform() const { return owner->transform(); }

void Component::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  // The flag is stored first, so a change made while the object is inactive is remembered although
  // no enable or disable step runs now.
  if (!owner || !owner->ActiveInHierarchy() || destroyPending) return;
  if (value) {
    Lifecycle::Enable(*this);
  } else {
    Lifecycle::Disable(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Engine::Impl& state = Engine::Get().State();
  assert(owner && owner->ActiveInHierarchy() && "routines start only on active objects");
  return RoutineHandle(RoutineScheduler::Start(state, *this, std::move(routine)));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  Engine::Impl& state = Engine::Get().State();
  auto it = state.routines.find(handle.Id());
  // A handle whose routine is no longer listed, or belongs to another component, is ignored.
  if (it != state.routines.end() && it->second.owner == this)
    RoutineScheduler::Stop(state, handle.Id());
}

void Component::StopAllRoutines() { RoutineScheduler::StopAllOf(Engine::Get().State(), *this); }

bool Component::SendMessage(const std::string& name) {
  auto it = operations.find(name);
  if (it == operations.end()) return false;
  // Copy: the operation may redefine itself while it runs.
  auto operation = it->second;
  // The component is passed in and not captured, so an operation copied along with a component
  // acts on the copy.
  operation(*this);
  return true;
}

void Component::Invoke(const std::string& name, float delay) {
  assert(HasOperation(name) && "Invoke of an operation this component does not define");
  // The component may be gone when the delay ends, so the call holds a handle and checks it. The
  // name is looked up at that moment, so an operation redefined in the meantime runs in its new
  // form.
  Handle<Component> self(this);
  Invoke(name, delay, [self, name] {
    if (Component* c = self.Get()) c->SendMessage(name);
  });
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> call) {
  Engine::Impl& state = Engine::Get().State();
  // A negative delay counts as zero. The sequence number records the order of requests, which
  // tells apart calls due at the same time.
  InvokeEntry entry{Handle<Component>(this), name, state.Now() + std::max(0.0f, delay),
                    std::move(call), state.nextInvokeSequence++};
  // A call without delay made during a fixed step goes into a separate list; the same call made
  // outside one, or with a delay, goes into the general list.
  if (state.inFixedStep && delay <= 0.0f) {
    state.fixedInvokes.push_back(std::move(entry));
  } else {
    state.invokes.push_back(std::move(entry));
  }
}

void Component::CancelInvoke(const std::string& name) {
  Engine::Impl& state = Engine::Get().State();
  auto matches = [&](const InvokeEntry& e) { return e.owner == this && e.name == name; };
  // Both lists are searched, since where a call waits depends on when it was made.
  std::erase_if(state.invokes, matches);
  std::erase_if(state.fixedInvokes, matches);
}

void Component::CancelInvoke() {
  Engine::Impl& state = Engine::Get().State();
  // Matches on owner alone, so other components' calls stay, even those under the same names.
  auto matches = [&](const InvokeEntry& e) { return e.owner == this; };
  std::erase_if(state.invokes, matches);
  std::erase_if(state.fixedInvokes, matches);
}

bool Component::IsInvoking(const std::string& name) const {
  const Engine::Impl& state = Engine::Get().State();
  auto matches = [&](const InvokeEntry& e) { return e.owner == this && e.name == name; };
  return std::any_of(state.invokes.begin(), state.invokes.end(), matches) ||
         std::any_of(state.fixedInvokes.begin(), state.fixedInvokes.end(), matches);
}

}  // namespace voltrix
