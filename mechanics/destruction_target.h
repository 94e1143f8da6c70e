#pragma once
// Targets of a Destroy road: gone when something with the right tag touches them.
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class Collider;

/// When a collider tagged `destroyTag` enters its trigger, it shows `particles` and deactivates
/// its own object (the run tracker counts an inactive target as destroyed). Keep `particles`
/// outside the target's own hierarchy, or it goes dark with it.
class DestructionTarget final : public Component {
 public:
  VOLTRIX_COMPONENT(DestructionTarget)

  /// Tag of the colliders that destroy it.
  std::string destroyTag;
  /// Effect shown when it is destroyed.
  Handle<GameObject> particles;
  /// Set when it is destroyed.
  bool destroyed = false;

  void OnTriggerEnter(Collider& other) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
