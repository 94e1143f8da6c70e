#include "platform/device/keyboard.h"

#include <map>

#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace voltrix {

namespace {
// The frame number each key last went down for.
std::map<std::string, long>& Presses() {
  static std::map<std::string, long> presses;
  return presses;
}
}  // namespace

void Keyboard::Press(const std::string& key) {
  Presses()[key] = Engine::Exists() ? Time::FrameCount() + 1 : 0;
}

bool Keyboard::WentDown(const std::string& key) {
  const auto found = Presses().find(key);
  return found != Presses().end() && Engine::Exists() && found->second == Time::FrameCount();
}

}  // namespace voltrix
