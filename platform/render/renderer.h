#pragma once
// The OpenGL renderer: draws every camera's view of the running engine's scenes, to the window
// or to an offscreen picture, at the active render quality.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/render/image.h"

namespace voltrix {

class Engine;
class Window;
class Renderer;

/// What the last drawn picture took.
struct RenderStats {
  int cameras = 0;
  int renderers = 0;  ///< mesh renderers drawn (after culling), summed over cameras
  int culled = 0;     ///< mesh renderers outside a camera's view
  int drawCalls = 0;
  std::size_t triangles = 0;
  int particles = 0;
  bool shadows = false;  ///< a shadow map was drawn
  bool postProcessed = false;  ///< a post-processing profile was laid over the picture
};

/// A renderer, or the sentence saying why none could be made.
struct [[nodiscard]] RendererResult {
  std::unique_ptr<Renderer> renderer;
  std::string error;
};

/// Draws with the window's GL context (which must stay alive and current while it is used).
/// Mesh renderers, skid marks, particle systems and developer lines of every loaded scene are
/// drawn; opaque things first, then the silhouettes of hidden objects, skid marks, blended
/// materials far to near, particles and lines.
class Renderer {
 public:
  static RendererResult Create(Window& window);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws into the window's back buffer at the window's size times the quality's resolution
  /// scale; the window's Swap shows it.
  void DrawFrame();
  /// Draws an offscreen picture of `width` × `height` pixels (the screen size while drawing).
  Image RenderImage(int width, int height);
  /// The current frame again at the window's size × `multiplier` (the screen size stays the
  /// window's, so cameras frame it the same way), read back as a picture.
  Image CaptureScreen(int multiplier = 1);

  /// Makes DrawFrame the engine's draw hook; the hook is taken away again when this renderer
  /// goes while the engine still runs.
  void Attach(Engine& engine);

  const RenderStats& LastStats() const { return stats; }

  struct State;

 private:
  Renderer() = default;
  std::unique_ptr<State> state;
  RenderStats stats;
  Window* window = nullptr;
  Engine* attached = nullptr;
};

}  // namespace voltrix
