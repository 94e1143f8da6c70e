#pragma once
// The size of what the game is drawn on: the window's drawable area, or the offscreen picture
// being rendered. Cameras project onto it.

namespace voltrix {

/// Pixel size of the current drawing surface (1280 × 720 until a window or renderer sets it).
class Screen {
 public:
  static int Width();
  static int Height();
  /// Set by the window and the renderer when the surface changes size.
  static void SetSize(int width, int height);
};

}  // namespace voltrix
