/*
 * Opens a hidden window and a renderer on it, stopping at the first step that fails with the
 * reason in error and renderer left null, which is what Ok reads.
 */
#include "app/sim_offscreen.h"

#include "platform/render/render_quality.h"

namespace voltrix::app {

Offscreen OpenOffscreen(const std::string& what, int width, int height, const std::string& quality) {
  Offscreen out;
  if (!Window::DisplayAvailable()) {
    out.error = what + " needs a display to render with (set DISPLAY, e.g. under Xvfb)";
    return out;
  }
  WindowOptions hidden;
  hidden.hidden = true;
  hidden.vsync = false;
  hidden.width = width;
  hidden.height = height;
  WindowResult opened = Window::Open(hidden);
  if (!opened.window) {
    out.error = opened.error;
    return out;
  }
  RendererResult made = Renderer::Create(*opened.window);
  if (!made.renderer) {
    out.error = made.error;
    return out;
  }
  QualitySettings::Set(*QualitySettings::Preset(quality));
  // Handed over only once both exist, so a failed renderer takes its window down with it.
  out.window = std::move(opened.window);
  out.renderer = std::move(made.renderer);
  return out;
}

}  // namespace voltrix::app
