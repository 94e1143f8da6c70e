#pragma once
// Poles that stretch to reach something: a named object, or the first surface ahead.
#include <string>

#include "platform/core/component.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace voltrix {

/// Stretches its object along its forward axis, once, 0.1 s of game time after it starts. The
/// pole model is one unit long along forward, so the local scale's z is the length in units.
class PoleLength final : public Component {
 public:
  VOLTRIX_COMPONENT(PoleLength)
  PoleLength();
  PoleLength(const PoleLength&) = default;

  /// Seconds of game time between the start and the stretch.
  static constexpr float kAdjustDelay = 0.1f;
  /// Longest reach of the ray when there is no named target, units.
  static constexpr float kMaxReach = 200.0f;

  /// Layers the ray hits.
  int mask = kAllLayers;
  /// Name of an active object to reach; empty to reach the first surface ahead.
  std::string lookAtTarget;
  /// The world of the pole's own scene (taken at start).
  PhysicsWorldRef thisScene;

  void Start() override;
  /// Turns toward the named target and reaches it, or reaches the first surface ahead within
  /// kMaxReach; with nothing to reach the pole keeps its length.
  void AdjustLength();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
