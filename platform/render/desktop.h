#pragma once
// What the desktop offers the game besides its window: the system browser, ending the
// application, and the drawable area the interface must keep to (a desktop has no notch: its
// safe area is the whole drawable area). Tests and headless tools put handlers of their own in.
#include <functional>
#include <string>

#include <glm/glm.hpp>

namespace voltrix {

/// A rectangle of the drawing surface, pixels from its lower-left corner.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
};

/// Which way the screen is turned. A desktop window is always landscape left (its top is up).
enum class ScreenOrientation { LandscapeLeft, LandscapeRight, Portrait };

class Desktop {
 public:
  /// Opens a web address in the system browser; false (with one line in the log) when it could not.
  static bool OpenURL(const std::string& url);
  /// Asks the application to end: the window closes at its next poll of events.
  static void Quit();
  /// The area the interface may use: the whole drawable surface.
  static PixelRect SafeArea();
  /// The screen's orientation (LandscapeLeft unless set: a phone build or a test sets it).
  static ScreenOrientation Orientation();
  static void SetOrientation(ScreenOrientation orientation);
  /// Switches the window's wait for the display's refresh; false when there is no window or the
  /// driver cannot.
  static bool SetVsync(bool on);

  /// Replaces the browser, the quit request and the vsync switch (empty restores the desktop's
  /// own); tests record what the game asked for.
  static void SetHandlers(std::function<bool(const std::string&)> openUrl, std::function<void()> quit,
                          std::function<bool(bool)> vsync = {});
};

}  // namespace voltrix
