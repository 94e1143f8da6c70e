#pragma once
// The developer's screenshots: the key K writes the screen, at `supersize` times its resolution,
// to Screenshot<n>.png in the screenshots folder, n counting up across runs of the game.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace voltrix {

class Screenshots final : public Component {
 public:
  VOLTRIX_COMPONENT(Screenshots)
  Screenshots() = default;
  Screenshots(const Screenshots&) = default;

  /// Resolution multiplier of the capture (1 or more).
  int supersize = 1;
  /// Folder the pictures go to; empty for "screenshots" in the game's data folder.
  std::string filePath;
  /// The screen's size, as the last capture saw it.
  glm::vec2 screenResolution{0.0f};

  void Start() override;
  /// Watches for the key once every frame is drawn.
  Routine WatchKey();
  /// Writes the next numbered picture now; false (and the count unchanged) when none was written.
  bool TakeScreenshot();
  /// The folder the pictures go to.
  std::string Folder() const;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
