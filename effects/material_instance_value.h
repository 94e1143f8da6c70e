#pragma once
// Animates a named float of one renderer's own materials from `min` to `max` (the exploder's
// glow as a part heats up), leaving every other object that shares those materials untouched.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "effects/fresh_routine.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {

/// Moves a float property of a renderer's first materials toward `max` once per frame.
class MaterialInstanceValue final : public Component {
 public:
  VOLTRIX_COMPONENT(MaterialInstanceValue)
  /// "StartAnim" is callable by name.
  MaterialInstanceValue() { DefineOperation("StartAnim", &MaterialInstanceValue::StartAnim); }

  /// The renderer whose own material instances are animated.
  Handle<MeshRenderer> materialTarget;
  /// Name of the float property ("_Glow").
  std::string valueToChange;
  /// Property units per second of game time (> 0, or the animation never ends).
  float changeSpeed = 1.0f;
  /// Value the animation starts from.
  float min = 0.0f;
  /// Value the animation ends at, exactly.
  float max = 1.0f;
  /// How many of the renderer's materials, from the first, are animated.
  int numberOfMats = 1;

  /// Starts Animate(); a run already going is stopped first, so the value restarts at `min`.
  void StartAnim();
  /// Sets the value to `min` now, then each end of frame moves it toward `max` by at most frame
  /// time × `changeSpeed`, until it equals `max`.
  Routine Animate();
  /// True while an animation runs.
  bool Animating() const { return running.handle.Running(); }

  void VisitFields(FieldVisitor& v) override;

 private:
  FreshRoutine running;
};

}  // namespace voltrix
