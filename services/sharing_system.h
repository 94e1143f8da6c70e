#pragma once
// Sharing a result: the text, with the game's store address after it, goes onto the clipboard
// and a "Copied" note shows for a moment; an image share also writes a square picture of the
// screen as ShareImage.png into the game's data folder and opens that folder, so the player can
// drop it into any app.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/render/image.h"

namespace voltrix {

class Text;

/// Shares texts and screen pictures through the installed share service.
class SharingSystem final : public Component {
 public:
  VOLTRIX_COMPONENT(SharingSystem)
  SharingSystem() = default;
  SharingSystem(const SharingSystem&) = default;

  /// The game's store pages; the second follows every shared text.
  std::string iosURL = "https://voltrix.game/ios";
  std::string androidURL = "https://voltrix.game/get";
  /// PNG bytes of the last shared picture.
  std::vector<std::uint8_t> imageBytes;
  /// The text that goes with a shared picture.
  std::string txtToShare;
  /// Full path of the shared picture.
  std::string imagePath;
  bool saveImage = false;
  /// Folder the picture is written to; empty for the game's data folder.
  std::string dataFolder;
  /// The note shown after a share ("Copied"), its label, and how long it stays (real seconds).
  Handle<GameObject> toast;
  Handle<Text> toastText;
  float toastSeconds = 2.0f;

  /// The fixed text of a picture share.
  static constexpr const char* kImageText = "Check out my car in Voltrix! ";

  /// Shares `shareString`, a space and the store address.
  void Share(const std::string& shareString);
  /// Shares a square picture of the screen with the fixed text.
  void ShareImageWithText();
  /// Captures the screen once the frame is drawn and writes the picture.
  Routine renderImage();
  /// Hands the written picture and its text over.
  void SendShareImage();

  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowToast(const std::string& text);
  Routine HideToast(float seconds);
  RoutineHandle hiding;
};

/// The centred square of `shot` with the side of its shorter edge (the whole of a square shot).
Image CentredSquare(const Image& shot);

}  // namespace voltrix
