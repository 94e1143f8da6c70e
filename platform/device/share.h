#pragma once
// Handing things to the desktop to pass on: a text onto the clipboard, a folder opened in the
// desktop's file manager. The installed service is the desktop's, a fake in tests, or none
// (nothing happens; every call says so by returning false).
#include <string>
#include <vector>

namespace voltrix {

class ShareService {
 public:
  virtual ~ShareService() = default;
  /// Puts `text` on the clipboard. False when there is no clipboard to put it on.
  [[nodiscard]] virtual bool CopyText(const std::string& text) = 0;
  /// Opens `folder` in the desktop's file manager. False when no opener could be started.
  [[nodiscard]] virtual bool OpenFolder(const std::string& folder) = 0;
};

/// The installed service.
ShareService& Sharing();
/// Installs `service` (null: none) and returns the one installed before.
ShareService* InstallSharing(ShareService* service);

/// The desktop: SDL's clipboard (needs SDL's video part running, as the game window does) and
/// the desktop's opener, started from an argument vector.
class DesktopShare final : public ShareService {
 public:
  /// The opener, found on PATH unless given with a folder.
  std::string opener = "xdg-open";
  bool CopyText(const std::string& text) override;
  bool OpenFolder(const std::string& folder) override;
};

/// A service for tests: keeps what it was given.
class FakeShare final : public ShareService {
 public:
  bool CopyText(const std::string& text) override {
    copied.push_back(text);
    return true;
  }
  bool OpenFolder(const std::string& folder) override {
    opened.push_back(folder);
    return true;
  }
  std::vector<std::string> copied;
  std::vector<std::string> opened;
};

/// Installs a service for as long as this object lives.
class ScopedSharing {
 public:
  explicit ScopedSharing(ShareService& service) : previous(InstallSharing(&service)) {}
  ~ScopedSharing() { InstallSharing(previous); }
  ScopedSharing(const ScopedSharing&) = delete;
  ScopedSharing& operator=(const ScopedSharing&) = delete;

 private:
  ShareService* previous;
};

}  // namespace voltrix
