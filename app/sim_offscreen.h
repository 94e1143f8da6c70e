#pragma once
// Where voltrix-sim draws its pictures: a hidden window and the renderer drawing into it.
#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace voltrix::app {

struct Offscreen {
  // The renderer goes before its window: members are destroyed last to first.
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  /// Why there is none: no display, or the window or the renderer would not open.
  std::string error;
  bool Ok() const { return renderer != nullptr; }
};

/// A hidden `width` × `height` window and its renderer at render quality `quality`. `what`
/// names the command in the error without a display ("render", "drive --picture").
Offscreen OpenOffscreen(const std::string& what, int width, int height, const std::string& quality = "High");

}  // namespace voltrix::app
