#include "platform/prefs/scratch_store.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

namespace voltrix {

ScratchStore::ScratchStore(const std::string& purpose) {
  // Shared by every thread, so two threads' scratch stores never share a folder.
  static std::atomic<int> counter{0};
  folder = std::filesystem::temp_directory_path() /
           ("voltrix-" + purpose + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(counter++));
  // A folder left by an earlier process with the same id must not leak its values in.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  store = std::make_unique<PreferenceStore>(folder / "prefs.db");
}

ScratchStore::~ScratchStore() {
  store.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace voltrix
