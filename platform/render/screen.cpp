/*
 * Keeps one surface size and one capture callback for the whole program behind static accessors.
 */
#include "platform/render/screen.h"

#include <cassert>

namespace voltrix {

namespace {
int g_width = 1280;
int g_height = 720;
// Built on first use, so a capturer can be installed while other files' globals are still
// initialising.
ScreenCapturer& Capturer() {
  static ScreenCapturer capturer;
  return capturer;
}
}  // namespace

int Screen::Width() { return g_width; }
int Screen::Height() { return g_height; }

void Screen::SetSize(int width, int height) {
  assert(width > 0 && height > 0 && "a screen has a size");
  g_width = width;
  g_height = height;
}

Image Screen::Capture(int supersize) {
  const ScreenCapturer& capturer = Capturer();
  return capturer ? capturer(supersize < 1 ? 1 : supersize) : Image();
}

void Screen::SetCapturer(ScreenCapturer capturer) { Capturer() = std::move(capturer); }

}  // namespace voltrix
