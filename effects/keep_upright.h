#pragma once
// Keeps an effect standing up whatever its holder does: fire and smoke rise from a barrel that
// lies on its side or a ball that rolls on burning.
#include "platform/core/component.h"

namespace voltrix {

/// Gives its object the world's axes at start and after every frame's movement.
class KeepUpright final : public Component {
 public:
  VOLTRIX_COMPONENT(KeepUpright)
  void OnEnable() override { Straighten(); }
  void LateUpdate() override { Straighten(); }
  void VisitFields(FieldVisitor&) override {}

 private:
  void Straighten();
};

}  // namespace voltrix
