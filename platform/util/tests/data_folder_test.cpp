/*
 * Checks which data folder is picked under different environments and how folders are created on
 * disk. The parameterized fixture saves both variables before a case changes them and puts them
 * back afterwards, so one case cannot affect the next. The creation tests work inside a temporary
 * folder.
 */
#include "platform/util/data_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/util/tests/temp_folder.h"

namespace voltrix::test {
namespace {

// Restores an environment variable when it goes.
class SavedVariable {
 public:
  // Copies the value, since a later setenv may invalidate the pointer from getenv. An empty
  // optional means the variable was unset, which is not the same as set to "".
  explicit SavedVariable(const char* name) : name(name) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  ~SavedVariable() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }
  void Set(const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); }

 private:
  // Not copied, so the name must outlive this object; the fixture passes string literals.
  const char* name;
  std::optional<std::string> saved;
};

struct FolderCase {
  const char* xdg;       // null: unset
  const char* home;      // null: unset
  const char* expected;  // null: the account's home folder + /.local/share/voltrix
};

class DataFolderCases : public ::testing::TestWithParam<FolderCase> {
 protected:
  SavedVariable xdg{"XDG_DATA_HOME"};
  SavedVariable home{"HOME"};
};

TEST_P(DataFolderCases, FollowsTheXdgRules) {
  xdg.Set(GetParam().xdg);
  home.Set(GetParam().home);
  std::filesystem::path expected;
  if (GetParam().expected) {
    expected = GetParam().expected;
  } else {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    expected = std::filesystem::path(account->pw_dir) / ".local/share/voltrix";
  }
  EXPECT_EQ(DataFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DataFolderCases,
    ::testing::Values(FolderCase{"/data/home", "/home/ann", "/data/home/voltrix"},
                      FolderCase{nullptr, "/home/ann", "/home/ann/.local/share/voltrix"},
                      FolderCase{"", "/home/ann", "/home/ann/.local/share/voltrix"},
                      // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
                      FolderCase{"relative/data", "/home/ann", "/home/ann/.local/share/voltrix"},
                      FolderCase{nullptr, nullptr, nullptr}, FolderCase{nullptr, "", nullptr}));

TEST(CreateFolder, MakesMissingLevelsPrivateToTheUser) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(CreateFolder(folder / "a" / "b" / "c", error)) << error;
  for (const char* level : {"a", "a/b", "a/b/c"}) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / level).c_str(), &info), 0) << level;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // mkdir applies the umask, which can only clear bits, so the exact 0700 needs a umask that
    // leaves the owner's bits alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
  }
  // An existing folder is fine.
  EXPECT_TRUE(CreateFolder(folder / "a" / "b", error)) << error;
}

TEST(CreateFolder, FailsWithAReasonUnderAFile) {
  TempFolder folder;
  WriteFile(folder / "plain", "x");
  std::string error;
  EXPECT_FALSE(CreateFolder(folder / "plain" / "sub", error));
  // mkdir on "plain" gives EEXIST, which is skipped; the next level, "plain/sub", is the one that
  // fails, and its path contains this one.
  EXPECT_NE(error.find((folder / "plain").string()), std::string::npos) << error;
  error.clear();
  // No mkdir fails here: the path exists, so only the closing is_directory check rejects it.
  EXPECT_FALSE(CreateFolder(folder / "plain", error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace voltrix::test
