#pragma once
// The game's own preference store, shared by every component of the running game.
#include <filesystem>

#include "platform/prefs/preference_store.h"

namespace voltrix {

/// The game's store: the innermost ScopedPrefs store, else the one OpenPrefs chose, else
/// PreferenceStore::DefaultFile(), opened on first use.
PreferenceStore& Prefs();

/// Makes the store in `file` the game's store from now on (a tool or test with its own folder).
/// References to the previous store must not be used afterwards.
void OpenPrefs(const std::filesystem::path& file);

/// Closes the game's store; the next Prefs() opens the default file again.
void ClosePrefs();

/// Lends a store to the game while this object lives (a test's or a tool's own store); they nest.
class ScopedPrefs {
 public:
  explicit ScopedPrefs(PreferenceStore& store);
  ~ScopedPrefs();
  ScopedPrefs(const ScopedPrefs&) = delete;
  ScopedPrefs& operator=(const ScopedPrefs&) = delete;

 private:
  PreferenceStore* previous;
};

}  // namespace voltrix
