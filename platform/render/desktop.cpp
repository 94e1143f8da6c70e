/*
 * Routes the game's few requests to the desktop through handlers that can be replaced, falling
 * back to SDL where none is set. The handlers and the orientation live in function-local statics,
 * so they exist from first use and are shared by every caller in the process.
 */
#include "platform/render/desktop.h"

#include <SDL.h>

#include "platform/render/screen.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {
struct Handlers {
  std::function<bool(const std::string&)> openUrl;
  std::function<void()> quit;
  std::function<bool(bool)> vsync;
};
ScreenOrientation& CurrentOrientation() {
  static ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  return orientation;
}
Handlers& Current() {
  static Handlers handlers;
  return handlers;
}
}  // namespace

bool Desktop::OpenURL(const std::string& url) {
  // An installed handler's answer is final: when it returns false, SDL is not tried after it.
  if (Current().openUrl) return Current().openUrl(url);
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log::Warning("cannot open " + url + " in the browser: " + SDL_GetError());
  return false;
}

void Desktop::Quit() {
  if (Current().quit) return Current().quit();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Only a negative result is an error; 0 means that an event filter dropped the request.
  if (SDL_PushEvent(&quit) < 0) Log::Warning(std::string("cannot ask the window to close: ") + SDL_GetError());
}

PixelRect Desktop::SafeArea() {
  return {0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

ScreenOrientation Desktop::Orientation() { return CurrentOrientation(); }
void Desktop::SetOrientation(ScreenOrientation orientation) { CurrentOrientation() = orientation; }

bool Desktop::SetVsync(bool on) {
  if (Current().vsync) return Current().vsync(on);
  // Without a window's handler there is no context to switch.
  return SDL_GL_GetCurrentContext() != nullptr && SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void Desktop::SetHandlers(std::function<bool(const std::string&)> openUrl, std::function<void()> quit,
                          std::function<bool(bool)> vsync) {
  // All three are replaced together, so leaving out vsync also removes a vsync handler set
  // earlier.
  Current() = {std::move(openUrl), std::move(quit), std::move(vsync)};
}

}  // namespace voltrix
