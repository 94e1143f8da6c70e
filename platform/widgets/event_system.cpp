#include "platform/widgets/event_system.h"

#include "platform/core/time.h"

namespace voltrix {

namespace {
struct State {
  Handle<GameObject> selected;
  long releaseFrame = -1;
};
State& Current() {
  static State state;
  return state;
}
}  // namespace

GameObject* EventSystem::Selected() { return Current().selected.Get(); }
void EventSystem::SetSelected(GameObject* control) { Current().selected = control; }
void EventSystem::PointerReleased() { Current().releaseFrame = Time::FrameCount(); }
bool EventSystem::PointerReleasedThisFrame() {
  // The input layer reports between frames (before the frame counter moves on) or inside one.
  const long since = Time::FrameCount() - Current().releaseFrame;
  return Current().releaseFrame >= 0 && (since == 0 || since == 1);
}
void EventSystem::Clear() { Current() = State{}; }

}  // namespace voltrix
