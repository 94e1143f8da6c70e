#include "platform/device/share.h"

#include <SDL.h>

#include "platform/device/spawn.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {

class NoShare final : public ShareService {
 public:
  bool CopyText(const std::string&) override { return false; }
  bool OpenFolder(const std::string&) override { return false; }
};

NoShare none;
ShareService* installed = nullptr;

}  // namespace

ShareService& Sharing() { return installed ? *installed : none; }

ShareService* InstallSharing(ShareService* service) {
  ShareService* previous = installed;
  installed = service;
  return previous;
}

bool DesktopShare::CopyText(const std::string& text) {
  // SDL's clipboard belongs to its video part, so this is checked before the call.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    Log::Warning("No clipboard without the game window");
    return false;
  }
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Warning(std::string("The clipboard did not take the text: ") + SDL_GetError());
    return false;
  }
  return true;
}

bool DesktopShare::OpenFolder(const std::string& folder) {
  // True means the opener was started, not that the folder was shown: its exit status is not
  // looked at.
  if (StartProgram({opener, folder})) return true;
  Log::Warning("Could not start " + opener + " to open " + folder);
  return false;
}

}  // namespace voltrix
