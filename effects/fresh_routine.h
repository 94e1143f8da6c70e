#pragma once
// A routine handle that a copied component does not inherit: a copy of a lamp or an animation
// starts its own routines instead of reporting its template's.
#include "platform/core/routine.h"

namespace voltrix {

/// Holds a RoutineHandle; copies start out empty.
struct FreshRoutine {
  FreshRoutine() = default;
  FreshRoutine(const FreshRoutine&) {}
  FreshRoutine& operator=(const FreshRoutine&) { return *this; }
  RoutineHandle handle;
};

}  // namespace voltrix
