#pragma once
// A preference store of its own in a fresh temporary folder, removed with it: for tools and
// tests that must never touch the player's progress.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/preference_store.h"

namespace voltrix {

/// A store in `<temp>/voltrix-<purpose>-<pid>-<n>/prefs.db`; the folder goes when this does.
class ScratchStore {
 public:
  explicit ScratchStore(const std::string& purpose = "scratch");
  ~ScratchStore();
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;
  PreferenceStore& Store() { return *store; }
  const std::filesystem::path& Folder() const { return folder; }

 private:
  std::filesystem::path folder;
  std::unique_ptr<PreferenceStore> store;
};

}  // namespace voltrix
