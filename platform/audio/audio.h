#pragma once
// The sound device and the global output volume.
#include <string>
#include <vector>

namespace voltrix {

/// The game's sound output. Until Open succeeds the game is silent but runs the same: sources
/// keep their play state on the frame clock whether or not a device exists.
class Audio {
 public:
  /// Opens the named output device (empty: the default). When none opens (no sound card, no server) logs one
  /// warning and stays silent; returns whether a device is open. Opening again while open does
  /// nothing. Sources already playing are heard from their next Play.
  [[nodiscard]] static bool Open(const std::string& deviceName = "");
  /// Opens a device that renders on request instead of to speakers (tests listen through it):
  /// stereo float samples at `sampleRate`. Closes any open device first.
  [[nodiscard]] static bool OpenLoopback(int sampleRate);
  /// Mixes the next `frames` sample frames of a loopback device: interleaved left, right.
  /// Empty when no loopback device is open.
  static std::vector<float> RenderLoopback(int frames);
  /// Stops every sound and closes the device; sources carry on silently.
  static void Close();
  /// True while a device (speakers or loopback) is open.
  static bool IsOpen();

  /// The overall output volume, 0..1 (the options' silent mode sets 0); values outside are
  /// clamped. Kept while no device is open and applied when one opens.
  static void SetGlobalVolume(float volume);
  static float GlobalVolume();
};

}  // namespace voltrix
