#pragma once
// A raised spin limit for bodies that must turn fast (swinging obstacles, spinners).
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class RigidBody;

/// On creation (Awake) sets its body's spin limit and solver iterations. Put it on an inactive
/// template (or set the fields before its object first activates): it acts once, when it wakes.
class MaxAngularVelocity final : public Component {
 public:
  VOLTRIX_COMPONENT(MaxAngularVelocity)

  /// The body.
  Handle<RigidBody> rigid;
  /// Spin limit, radians per second (the body's own default unless a template sets it).
  int maxAngularVelocity = 7;
  /// Solver iterations of the body.
  int iterationCount = 12;

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
