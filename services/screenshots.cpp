/*
 * Watches a key from a routine that runs for as long as the component does, and writes the screen
 * to a numbered PNG when the key goes down. The preferences hold the next number, which moves on
 * only after a file has been written, so a failed attempt leaves its number to the next.
 */
#include "services/screenshots.h"

#include <filesystem>

#include "platform/device/keyboard.h"
#include "platform/prefs/prefs.h"
#include "platform/render/screen.h"
#include "platform/util/data_folder.h"
#include "platform/util/log.h"

namespace voltrix {

void Screenshots::Start() { StartRoutine(WatchKey()); }

Routine Screenshots::WatchKey() {
  for (;;) {
    co_await EndOfFrame();
    // The result can be dropped because TakeScreenshot logs its own failures.
    if (Keyboard::WentDown("k")) static_cast<void>(TakeScreenshot());
  }
}

std::string Screenshots::Folder() const {
  return filePath.empty() ? (DataFolder() / "screenshots").string() : filePath;
}

bool Screenshots::TakeScreenshot() {
  const int n = Prefs().GetInt("ScreenShot");
  const Image shot = Screen::Capture(supersize);
  if (shot.Empty()) {
    Log::Warning("No picture of the screen to write");
    return false;
  }
  // Read from the screen and not from the picture, so supersize does not enter into it.
  screenResolution = {Screen::Width(), Screen::Height()};
  const std::filesystem::path folder(Folder());
  std::string problem;
  if (!CreateFolder(folder, problem)) {
    Log::Warning("Cannot make the screenshots folder: " + problem);
    return false;
  }
  const std::filesystem::path file = folder / ("Screenshot" + std::to_string(n) + ".png");
  if (ImageStatus written = WritePngFile(shot, file.string()); !written.Ok()) {
    Log::Warning(written.error);
    return false;
  }
  Log::Info("Screenshot written to " + file.string());
  // If this fails the picture still counts as written, but the next one gets the same number.
  if (!Prefs().SetInt("ScreenShot", n + 1)) Log::Warning("Could not store ScreenShot");
  return true;
}

void Screenshots::VisitFields(FieldVisitor& v) {
  Field(v, "supersize", supersize);
  Field(v, "filePath", filePath);
  // screenResolution is read from the screen, never set in the scene.
}

}  // namespace voltrix
