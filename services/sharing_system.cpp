/*
 * Copies a text with the store address to the clipboard and shows a short note. A picture share
 * goes through a routine: it waits for the end of the frame, crops the capture to a square, writes
 * the file and only then hands over text and folder. Each failure on the way is logged and ends
 * the share before anything is copied.
 */
#include "services/sharing_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/device/share.h"
#include "platform/render/screen.h"
#include "platform/util/data_folder.h"
#include "platform/util/log.h"
#include "platform/widgets/text.h"

namespace voltrix {

Image CentredSquare(const Image& shot) {
  if (shot.Empty()) return {};
  // A 1920 by 1080 picture gives a side of 1080, cut 420 pixels in from the left and 0 from the
  // top.
  const int side = std::min(shot.width, shot.height);
  // Centred along the longer edge, so a portrait window gives its middle, not a cut past its side.
  return shot.Crop((shot.width - side) / 2, (shot.height - side) / 2, side, side);
}

void SharingSystem::Share(const std::string& shareString) {
  if (Sharing().CopyText(shareString + " " + androidURL)) ShowToast("Copied");
}

void SharingSystem::ShareImageWithText() {
  txtToShare = kImageText;
  Log::Info(txtToShare);
  if (gameObject().ActiveInHierarchy()) StartRoutine(renderImage());
}

Routine SharingSystem::renderImage() {
  const std::filesystem::path folder = dataFolder.empty() ? DataFolder() : std::filesystem::path(dataFolder);
  imagePath = (folder / "ShareImage.png").string();
  // The whole frame, interface included, is drawn by then.
  co_await EndOfFrame();
  const Image square = CentredSquare(Screen::Capture(1));
  if (square.Empty()) {
    Log::Warning("No picture of the screen to share");
    co_return;
  }
  imageBytes = EncodePng(square);
  std::string problem;
  if (!CreateFolder(folder, problem)) {
    Log::Warning("Cannot make the folder for the shared picture: " + problem);
    co_return;
  }
  if (ImageStatus written = WritePngFile(square, imagePath); !written.Ok()) {
    Log::Warning(written.error);
    co_return;
  }
  SendShareImage();
}

void SharingSystem::SendShareImage() {
  // No space is added here, unlike in Share, because kImageText already ends with one.
  const bool copied = Sharing().CopyText(txtToShare + androidURL);
  const bool opened = Sharing().OpenFolder(std::filesystem::path(imagePath).parent_path().string());
  // The note depends on the copy alone; when the folder did not open, it gives the path instead.
  if (copied) ShowToast(opened ? "Copied" : "Copied; the picture is in " + imagePath);
}

void SharingSystem::ShowToast(const std::string& text) {
  if (Text* label = toastText.Get()) label->text = text;
  GameObject* note = toast.Get();
  if (!note) return;
  note->SetActive(true);
  // Ends the countdown of an earlier note, which would otherwise hide this one too soon.
  StopRoutine(hiding);
  if (gameObject().ActiveInHierarchy()) hiding = StartRoutine(HideToast(toastSeconds));
}

Routine SharingSystem::HideToast(float seconds) {
  // Counts real time, so the note's stay does not depend on the game's clock.
  co_await WaitRealSeconds(seconds);
  if (GameObject* note = toast.Get()) note->SetActive(false);
}

void SharingSystem::VisitFields(FieldVisitor& v) {
  Field(v, "iosURL", iosURL);
  Field(v, "androidURL", androidURL);
  Field(v, "txtToShare", txtToShare);
  Field(v, "imagePath", imagePath);
  Field(v, "saveImage", saveImage);
  Field(v, "dataFolder", dataFolder);
  Field(v, "toast", toast);
  Field(v, "toastText", toastText);
  Field(v, "toastSeconds", toastSeconds);
}

}  // namespace voltrix
