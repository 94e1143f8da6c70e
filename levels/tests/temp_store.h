#pragma once
// A preference store in a fresh file of its own, lent to the game while the test lives.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"

namespace voltrix {

class TempStore {
 public:
  TempStore() {
    static std::atomic<int> counter{0};
    folder = std::filesystem::temp_directory_path() /
             ("voltrix-levels-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    store = std::make_unique<PreferenceStore>(folder / "prefs.db");
    lent = std::make_unique<ScopedPrefs>(*store);
  }
  ~TempStore() {
    lent.reset();
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  PreferenceStore& Store() { return *store; }

 private:
  std::filesystem::path folder;
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<ScopedPrefs> lent;
};

}  // namespace voltrix
