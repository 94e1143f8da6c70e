#pragma once
// The developer keys: which keys went down in the current frame. The window tells it about each
// key press before the frame runs; components ask during the frame.
#include <string>

namespace voltrix {

class Keyboard {
 public:
  /// A key went down (its lower-case name: "k"); it counts for the next frame.
  static void Press(const std::string& key);
  /// `key` went down for the current frame.
  static bool WentDown(const std::string& key);
};

}  // namespace voltrix
