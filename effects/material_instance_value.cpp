/*
 * Animates one float property on the first few of a renderer's own materials. StartAnim replaces a
 * running routine with a new Animate, which copies its list of materials once, so a later change
 * to numberOfMats waits for the next run. The speed and max are read again each frame and act at
 * once.
 */
#include "effects/material_instance_value.h"

#include <algorithm>

#include "effects/move_towards.h"
#include "platform/core/time.h"

namespace voltrix {

void MaterialInstanceValue::StartAnim() {
  if (running.handle.Running()) StopRoutine(running.handle);
  running.handle = StartRoutine(Animate());
}

Routine MaterialInstanceValue::Animate() {
  std::vector<MaterialPtr> taken;
  if (MeshRenderer* renderer = materialTarget.Get()) {
    // The renderer's own instances, so other objects sharing the material are not affected.
    const std::vector<MaterialPtr>& own = renderer->materials();
    // A negative count takes none, and 5 asked of 2 materials takes 2.
    const std::size_t count = std::min<std::size_t>(std::max(numberOfMats, 0), own.size());
    taken.assign(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(count));
  }
  float value = min;
  for (const MaterialPtr& m : taken)
    if (m) m->SetFloat(valueToChange, value);
  // Exact comparison is enough, as MoveTowards returns max itself once within reach.
  while (value != max) {
    value = MoveTowards(value, max, Time::DeltaTime() * changeSpeed);
    for (const MaterialPtr& m : taken)
      if (m) m->SetFloat(valueToChange, value);
    co_await EndOfFrame();
  }
}

void MaterialInstanceValue::VisitFields(FieldVisitor& v) {
  Field(v, "materialTarget", materialTarget);
  Field(v, "valueToChange", valueToChange);
  Field(v, "changeSpeed", changeSpeed);
  Field(v, "min", min);
  Field(v, "max", max);
  Field(v, "numberOfMats", numberOfMats);
}

}  // namespace voltrix
