#include "platform/prefs/prefs.h"

#include <memory>

namespace voltrix {
namespace {

std::unique_ptr<PreferenceStore>& Owned() {
  // Per thread, as the engine whose components read it.
  thread_local std::unique_ptr<PreferenceStore> owned;
  return owned;
}

PreferenceStore*& Lent() {
  thread_local PreferenceStore* lent = nullptr;
  return lent;
}

}  // namespace

PreferenceStore& Prefs() {
  if (PreferenceStore* lent = Lent()) return *lent;
  std::unique_ptr<PreferenceStore>& owned = Owned();
  if (!owned) owned = std::make_unique<PreferenceStore>();
  return *owned;
}

void OpenPrefs(const std::filesystem::path& file) {
  // The old store closes first, so the new one can be the same file.
  Owned().reset();
  Owned() = std::make_unique<PreferenceStore>(file);
}

void ClosePrefs() { Owned().reset(); }

ScopedPrefs::ScopedPrefs(PreferenceStore& store) : previous(Lent()) { Lent() = &store; }

ScopedPrefs::~ScopedPrefs() { Lent() = previous; }

}  // namespace voltrix
