#pragma once
// A store file in a fresh folder, with the log kept off the terminal and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"
#include "platform/util/log.h"
#include "platform/util/tests/temp_folder.h"

namespace voltrix::test {

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    Log::SetStderr(false);
    Log::SetFile({});
  }
  ~StoreTest() override { Log::SetStderr(true); }

  /// The files in the folder whose names start with `prefix`, sorted.
  std::vector<std::filesystem::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  TempFolder folder;
  std::filesystem::path file = folder / "prefs.db";
  LogCapture log;
};

}  // namespace voltrix::test
