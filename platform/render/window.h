#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context. A hidden window serves as
// the offscreen context of headless rendering (tests, voltrix-sim).
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

union SDL_Event;
struct SDL_Window;

namespace voltrix {

/// How to open the window.
struct WindowOptions {
  std::string title = "Voltrix";
  int width = 1280;  ///< pixels (ignored in full screen)
  int height = 720;
  bool fullscreen = false;  ///< full screen at the desktop's resolution
  bool resizable = true;
  bool hidden = false;  ///< never shown: an offscreen context
  bool vsync = true;
  bool escapeQuits = true;  ///< the Escape key asks to close, like the close button
  bool f11Fullscreen = true;  ///< F11 switches between the window and full screen
};

class Window;

/// A window, or the sentence saying why none could be opened.
struct [[nodiscard]] WindowResult {
  std::unique_ptr<Window> window;
  std::string error;
};

/// An open window and its GL context (current on this thread while the window lives).
class Window {
 public:
  static WindowResult Open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Handles pending events (resizes update the screen size); false once closing was asked for.
  bool PollEvents();
  bool QuitRequested() const { return quitRequested; }
  void RequestQuit() { quitRequested = true; }
  /// Receives every event after the window has handled it (input and widget layers).
  void SetEventListener(std::function<void(const SDL_Event&)> listener);

  /// Size of the drawable area in pixels.
  glm::ivec2 DrawableSize() const;
  /// Shows the frame drawn into the default framebuffer.
  void Swap();
  /// Waits for the display's refresh on Swap; false when the driver cannot (one warning).
  bool SetVsync(bool on);
  /// Full screen at the desktop's resolution, or back to the window as it was.
  void SetFullscreen(bool on);
  bool Fullscreen() const { return fullscreen; }
  /// Makes this window's context current on this thread.
  void MakeCurrent();
  SDL_Window* Native() const { return window; }

  /// True when the process has a display to open windows on (DISPLAY or WAYLAND_DISPLAY).
  static bool DisplayAvailable();

 private:
  Window() = default;
  SDL_Window* window = nullptr;
  void* context = nullptr;
  bool quitRequested = false;
  bool fullscreen = false;
  bool escapeQuits = true;
  bool f11Fullscreen = true;
  // The window's size before it went full screen, to come back to.
  int windowedWidth = 0;
  int windowedHeight = 0;
  std::function<void(const SDL_Event&)> listener;
};

}  // namespace voltrix
