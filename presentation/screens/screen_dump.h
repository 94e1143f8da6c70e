#pragma once
// The shown screen as a test or a tool reads it: the screen's name and every widget in view
// (buttons, labels, sliders, text fields) with its name, its text, whether it takes input and
// its rectangle in window pixels (top-left origin).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "presentation/screens/widgets.h"

namespace voltrix::screens {

class Screens;

struct ShownWidget {
  std::string name;
  /// A label's text or a button's caption, colour markup left out.
  std::string text;
  bool interactable = false;
  /// x, y, width, height in window pixels, as far as a scroll view above it shows it (a widget
  /// partly off the window reaches past its edges).
  glm::vec4 rect{0.0f};
};

/// The widgets in view under `canvas`, in drawing order.
std::vector<ShownWidget> ShownWidgets(RectTransform& canvas, const CanvasView& view);

/// `{"screen": NAME, "widgets": [{"name", "text", "interactable", "rect": [x, y, w, h]}]}`.
std::string DumpScreenJson(const std::string& screen, const std::vector<ShownWidget>& widgets);

}  // namespace voltrix::screens
