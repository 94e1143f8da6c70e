#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace voltrix {

/// The handle's target, or null once it is gone or marked for destruction. A destroyed object
/// lives on until its frame ends, and one frame may hold one fixed step or several: simulation
/// code asks `Live` rather than `Get` so that what it sees after a destruction is the same at
/// every frame rate.
template <class T>
T* Live(const Handle<T>& handle) {
  T* target = handle.Get();
  return target && !target->IsBeingDestroyed() ? target : nullptr;
}

}  // namespace voltrix
