#include "platform/render/window.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/render/screen.h"

// Sanitizer builds. Mesa, X11 and SDL keep some allocations for the life of the process on
// purpose; the leak checker ignores exactly those libraries, and the dynamic loader's own
// records of what it loaded.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libSDL2\n"
         "leak:libdbus\n"
         "leak:libglapi.so\n"
         "leak:add_to_global_resize\n"
         "leak:_dl_map_object_deps\n";
}

// print_suppressions=0: the checker would otherwise list the suppressions it used on stderr at
// every exit, garbling the executables' one-line error messages.
// use_tls=0: walking the thread-local storage of Mesa's dlopen'ed driver crashes the checker
// now and then (about one exit in six); not scanning it can only add reports, never hide a leak.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:use_tls=0"; }

namespace voltrix {

namespace {
std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Keeps the GL driver (Mesa's *_dri.so) loaded once a context has been made. Closing the
// display would unload it, so the next window (tests open several) pays for loading it again,
// and its one-time allocations could no longer be traced to it by the leak checker.
void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace

bool Window::DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

WindowResult Window::Open(const WindowOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return {nullptr, SdlError("cannot start the video system")};
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The scene is drawn into framebuffers of our own; the window only receives the picture.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* native =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       options.width, options.height, flags);
  if (!native) {
    const std::string error = SdlError("cannot open a window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {nullptr, error};
  }
  SDL_GLContext context = SDL_GL_CreateContext(native);
  if (!context) {
    const std::string error = SdlError("cannot create an OpenGL 3.3 core context");
    SDL_DestroyWindow(native);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {nullptr, error};
  }
  std::unique_ptr<Window> window(new Window());
  window->window = native;
  window->context = context;
  window->fullscreen = options.fullscreen;
  window->windowedWidth = options.width;
  window->windowedHeight = options.height;
  window->escapeQuits = options.escapeQuits;
  window->f11Fullscreen = options.f11Fullscreen;
  window->MakeCurrent();
  PinGlDriver();
  if (epoxy_gl_version() < 33) {
    return {nullptr, "the OpenGL driver offers version " + std::to_string(epoxy_gl_version()) +
                         ", and 3.3 is needed"};
  }
  // A hidden window never presents, so its swap interval does not matter.
  if (!options.hidden) (void)window->SetVsync(options.vsync);
  const glm::ivec2 size = window->DrawableSize();
  Screen::SetSize(size.x, size.y);
  return {std::move(window), {}};
}

Window::~Window() {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quitRequested = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested = true;
        break;
      case SDL_KEYDOWN:
        if (escapeQuits && event.key.keysym.sym == SDLK_ESCAPE) quitRequested = true;
        if (f11Fullscreen && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) SetFullscreen(!fullscreen);
        break;
      default:
        break;
    }
    if (listener) listener(event);
  }
  const glm::ivec2 size = DrawableSize();
  if (size.x > 0 && size.y > 0) Screen::SetSize(size.x, size.y);
  return !quitRequested;
}

void Window::SetEventListener(std::function<void(const SDL_Event&)> value) {
  listener = std::move(value);
}

glm::ivec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {w, h};
}

void Window::Swap() { SDL_GL_SwapWindow(window); }

bool Window::SetVsync(bool on) {
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) == 0) return true;
  static bool warned = false;
  if (!warned) {
    std::fprintf(stderr, "voltrix: warning: the display driver cannot switch vsync %s: %s\n",
                 on ? "on" : "off", SDL_GetError());
    warned = true;
  }
  return false;
}

void Window::SetFullscreen(bool on) {
  if (on == fullscreen) return;
  if (on) SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen = on;
  // Without a window manager to remember it, the window would keep the desktop's size.
  if (!on && windowedWidth > 0 && windowedHeight > 0) SDL_SetWindowSize(window, windowedWidth, windowedHeight);
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)); }

}  // namespace voltrix
