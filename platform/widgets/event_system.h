#pragma once
// Which control the player last pressed (the selected control) and when the primary pointer was
// last released. The input layer reports both; interface sounds and effects read them.
#include "platform/core/game_object.h"

namespace voltrix {

class EventSystem {
 public:
  /// The selected control, or null (none yet, or it is gone).
  static GameObject* Selected();
  static void SetSelected(GameObject* control);
  /// The input layer's report of a release of the primary pointer.
  static void PointerReleased();
  /// True in the frame of a reported release (one reported between frames also counts in the
  /// frame that follows it).
  static bool PointerReleasedThisFrame();
  /// Forgets both (a new engine, a reloaded interface).
  static void Clear();
};

}  // namespace voltrix
