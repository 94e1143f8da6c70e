#include "platform/util/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace voltrix {
namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // No usable HOME (a service account, a stripped environment): the account entry still knows.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  // Nowhere better: the current folder, so the game still runs and writes somewhere visible.
  return std::filesystem::path(".");
}

}  // namespace

std::filesystem::path DataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "voltrix";
  }
  return HomeFolder() / ".local" / "share" / "voltrix";
}

bool CreateFolder(const std::filesystem::path& folder, std::string& error) {
  // One level at a time with mkdir, so each new level gets mode 0700 rather than the
  // world-readable default of std::filesystem::create_directories.
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder.lexically_normal()) {
    partial /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot create folder " + partial.string() + ": " + std::strerror(errno);
    return false;
  }
  std::error_code status;
  if (std::filesystem::is_directory(folder, status)) return true;
  error = folder.string() + " is not a folder";
  return false;
}

}  // namespace voltrix
