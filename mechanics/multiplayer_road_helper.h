#pragma once
// The opponent's copy of the road in a multiplayer race: its static parts are not drawn (the
// player sees the road of their own world) and its moving parts are drawn in one material.
#include <functional>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

/// Processes `parent`'s hierarchy once, in the first frame in which `update` is set.
class MultiplayerRoadHelper final : public Component {
 public:
  VOLTRIX_COMPONENT(MultiplayerRoadHelper)
  MultiplayerRoadHelper() = default;
  MultiplayerRoadHelper(const MultiplayerRoadHelper&) = default;

  /// Do the work in the next frame (cleared once done). No code sets it: the template does.
  bool update = false;
  /// The object whose hierarchy (itself included) is processed.
  Handle<GameObject> parent;
  /// Material of the moving objects.
  MaterialPtr rigidMat;

  /// Switches off a part's ground-shadow components, if it has any; returns true when one of
  /// them was a shadow placement. Installed by the ground-shadow components' folder; until it is
  /// installed parts carry no such components and nothing is switched off.
  static inline std::function<bool(GameObject& part)> switchOffGroundShadows;

  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
