#pragma once
// Repaints a whole object with one material: the car's silhouette, the opponent's ghost car and
// the scripted cars' own colours are all one call on the object's hierarchy.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

/// Material setter kept in the scene so any component can repaint a hierarchy through it.
class SetAllMaterials final : public Component {
 public:
  VOLTRIX_COMPONENT(SetAllMaterials)

  /// Every material slot of every mesh renderer on an active object of `parent`'s hierarchy
  /// (`parent` included) becomes the shared `mat`; renderers' own instances are dropped.
  void SetAllMats(GameObject& parent, const MaterialPtr& mat) const;
  /// In the same renderers, only the slots that hold the shared `toReplace` become `mat`.
  void ReplaceMats(GameObject& parent, const MaterialPtr& toReplace, const MaterialPtr& mat) const;
};

}  // namespace voltrix
