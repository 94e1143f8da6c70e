#include "platform/prefs/prefs.h"

#include <memory>

namespace voltrix {
namespace {

std::unique_ptr<PreferenceStore>& Current() {
  static std::unique_ptr<PreferenceStore> current;
  return current;
}

}  // namespace

PreferenceStore& Prefs() {
  std::unique_ptr<PreferenceStore>& current = Current();
  if (!current) current = std::make_unique<PreferenceStore>();
  return *current;
}

void OpenPrefs(const std::filesystem::path& file) {
  // The old store closes first, so the new one can be the same file.
  Current().reset();
  Current() = std::make_unique<PreferenceStore>(file);
}

void ClosePrefs() { Current().reset(); }

}  // namespace voltrix
