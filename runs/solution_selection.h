#pragma once
// A tile of the saved-solutions menu.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace voltrix {

class UiImage;
class Text;

/// The component of a solution tile.
class SolutionSelection final : public Component {
 public:
  VOLTRIX_COMPONENT(SolutionSelection)
  SolutionSelection();
  SolutionSelection(const SolutionSelection&) = default;

  /// Vehicle name, command count and time texts of the entry.
  Handle<Text> vehicle;
  Handle<Text> commands;
  Handle<Text> time;
  /// The tile's background.
  Handle<UiImage> tile;
  /// Background when the entry's vehicle is the current one, and when it is another.
  glm::vec4 sameCar{1.0f};
  glm::vec4 wrongCar{1.0f};
  /// Index of the tile's entry in the runner's solution lists.
  int index = 0;

  /// Colours the background for the current vehicle or another.
  void SetColor(bool same);
  /// Choosing the tile: the level screen's runner (tagged "CarCode") loads its program.
  void Choose();

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
