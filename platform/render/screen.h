#pragma once
// The size of what the game is drawn on: the window's drawable area, or the offscreen picture
// being rendered. Cameras project onto it, and captures read it.
#include <functional>

#include "platform/render/image.h"

namespace voltrix {

/// Reads what is on the screen now, at `supersize` times its resolution (1 for as shown).
using ScreenCapturer = std::function<Image(int supersize)>;

/// Pixel size of the current drawing surface (1280 × 720 until a window or renderer sets it).
class Screen {
 public:
  static int Width();
  static int Height();
  /// Set by the window and the renderer when the surface changes size.
  static void SetSize(int width, int height);
  /// The picture on the screen at `supersize` (at least 1) times its resolution, as the
  /// installed capturer reads it; an empty picture when none is installed.
  static Image Capture(int supersize = 1);
  /// Installs the capturer (the window's reader of its drawn frame); empty removes it.
  static void SetCapturer(ScreenCapturer capturer);
};

}  // namespace voltrix
