/*
 * Checks what a preference store does with a file or folder it cannot use as it stands. A table of
 * damage functions drives one parameterized test: each function prepares a bad file, then opening
 * a store must move that file aside unchanged, log one warning with the reason, and start empty.
 * The other tests cover repeated damage, missing folders, and places where no file can be opened,
 * in which case values stay in memory. The damage has to be done while no store is open on the
 * file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/prefs/tests/store_fixture.h"

namespace voltrix::test {
namespace {

// Creates the file if it is missing and otherwise changes the existing database, so it serves both
// to build a foreign database and to alter a real store. A failed ASSERT returns from this helper
// only.
void MakeDatabase(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A real store of 400 keys, several pages long, closed (so its log is folded into the file).
void MakeFullStore(const std::filesystem::path& file) {
  PreferenceStore store(file);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(store.SetString("Road" + std::to_string(i) + "Program", std::string(200, 'p')));
  }
}

// The same size and seed give the same bytes, so a test can build the content again to compare it.
// With seed 1 the first two bytes are 138 and 18, since 7919 and 8050 leave those remainders
// modulo 251.
std::string Garbage(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + seed * 7919) % 251);
  return bytes;
}

struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> damage;
  const char* reason;  // a part of the reason the log gives
};

const DamageCase kDamageCases[] = {
    {"GarbageBytes", [](const std::filesystem::path& file) { WriteFile(file, Garbage(5000, 1)); },
     "file is not a database"},
    {"ShortText", [](const std::filesystem::path& file) { WriteFile(file, "hello"); },
     "file is not a database"},
    {"AnotherProgramsDatabase",
     [](const std::filesystem::path& file) {
       // A sound SQLite file, so it has to be refused for its contents and not for its bytes.
       MakeDatabase(file,
                    "CREATE TABLE scores (name TEXT, points INTEGER);"
                    "INSERT INTO scores VALUES ('ann', 3);");
     },
     "not a preference store of this game"},
    {"UnknownLayoutVersion",
     [](const std::filesystem::path& file) {
       MakeFullStore(file);
       // The 400 keys remain intact; only the version number makes the store refuse the file.
       MakeDatabase(file, "PRAGMA user_version = 7;");
     },
     "layout version 7"},
    {"ChangedTableLayout",
     [](const std::filesystem::path& file) {
       MakeFullStore(file);
       // The version number stays as the store wrote it, so only a look at the tables themselves
       // can reveal this change.
       MakeDatabase(file, "CREATE TABLE extra (x);");
     },
     "table layout"},
    {"OverwrittenPages",
     [](const std::filesystem::path& file) {
       MakeFullStore(file);
       std::string bytes = ReadFile(file);
       ASSERT_GT(bytes.size(), 5u * 4096);
       // Overwrites bytes 4096 to 16383. The file header before them survives, so the file still
       // looks like a database and the damage shows only when its pages are checked.
       bytes.replace(4096, 3 * 4096, Garbage(3 * 4096, 2));
       WriteFile(file, bytes);
     },
     "malformed"},
    {"TruncatedFile",
     [](const std::filesystem::path& file) {
       MakeFullStore(file);
       const std::string bytes = ReadFile(file);
       // Keeps the header, which still records the full page count, and ends the file in the
       // middle of a page because of the extra 100 bytes.
       WriteFile(file, bytes.substr(0, bytes.size() / 2 + 100));
     },
     "malformed"},
};

class DamagedStore : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideAndTheStoreStartsEmpty) {
  GetParam().damage(file);
  // An ASSERT that fails inside a damage function ends just that function, so the test has to stop
  // itself here.
  ASSERT_FALSE(HasFatalFailure());
  // Read before a store opens the file, to compare with the copy that is moved aside.
  const std::string damaged = ReadFile(file);

  {
    PreferenceStore store(file);
    EXPECT_TRUE(store.IsPersistent());
    // Several cases held this key before the damage; nothing is salvaged from them into the new
    // store.
    EXPECT_FALSE(store.HasKey("Road0Program"));
    ASSERT_TRUE(store.SetInt("Awards", 1));
  }

  const auto moved = FilesStartingWith("prefs.db.corrupt-");
  ASSERT_EQ(moved.size(), 1u);
  // (Compared as a whole, not printed: the bytes are binary.)
  EXPECT_TRUE(ReadFile(moved[0]) == damaged) << "the moved file differs from the damaged one";

  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  const std::string& message = lines[0].message;
  // Searching backwards from position 0 can match only at the start, so this checks how the
  // message begins.
  EXPECT_EQ(message.rfind("Preference store " + file.string() + " was unreadable (", 0), 0u)
      << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  EXPECT_NE(message.find("); moved it to " + moved[0].string() + " and started empty"),
            std::string::npos)
      << message;

  // The fresh store is a good one: it opens again without complaint and kept its write.
  PreferenceStore reopened(file);
  EXPECT_EQ(reopened.GetInt("Awards"), 1);
  // Still the one warning from the first opening; reopening added none.
  EXPECT_EQ(log.Lines().size(), 1u);
}

// The case's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EarlierMovedCopiesAreNeverOverwritten) {
  // Three damaged files in quick succession, most likely within one second of each other.
  std::set<std::string> garbage;
  for (unsigned round = 0; round < 3; ++round) {
    // Size and seed change with the round (3000 and 10, then 3001 and 11, then 3002 and 12), so an
    // overwritten copy would be missing from the set.
    garbage.insert(Garbage(3000 + round, round + 10));
    WriteFile(file, Garbage(3000 + round, round + 10));
    // Opening is enough to move the file aside; the store closes at the end of the round, before
    // the next garbage is written.
    PreferenceStore store(file);
    EXPECT_TRUE(store.IsPersistent());
  }
  std::set<std::string> kept;
  for (const auto& moved : FilesStartingWith("prefs.db.corrupt-")) kept.insert(ReadFile(moved));
  EXPECT_EQ(kept, garbage);
}

TEST_F(StoreTest, MissingFoldersAreCreated) {
  const auto nested = folder / "a" / "b" / "prefs.db";
  PreferenceStore store(nested);
  EXPECT_TRUE(store.IsPersistent());
  ASSERT_TRUE(store.SetInt("Awards", 1));
  EXPECT_TRUE(std::filesystem::exists(nested));
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(StoreTest, UnusableFolderKeepsValuesInMemoryAndSaysSoOnce) {
  WriteFile(folder / "plain", "a file where the folder should be");
  const auto unusable = folder / "plain" / "prefs.db";
  PreferenceStore store(unusable);
  EXPECT_FALSE(store.IsPersistent());

  // Writes report that nothing reached the disk, but the game still sees its values this run.
  EXPECT_FALSE(store.SetInt("Awards", 3));
  EXPECT_FALSE(store.SetString("UserName", "Ann"));
  EXPECT_EQ(store.GetInt("Awards"), 3);
  EXPECT_EQ(store.GetString("UserName"), "Ann");
  // Values held in memory keep their type as well: the int 3 is not readable as a float.
  EXPECT_EQ(store.GetFloat("Awards", 1.5f), 1.5f);
  // The answer tells about the disk, not the key: it is false, yet the key is gone from memory.
  EXPECT_FALSE(store.DeleteKey("Awards"));
  EXPECT_FALSE(store.HasKey("Awards"));

  const auto lines = log.Lines();
  // Three operations failed to reach the disk, but only one line was logged.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].message.find("Preference store " + unusable.string() + " cannot be used"),
            std::string::npos)
      << lines[0].message;
  EXPECT_NE(lines[0].message.find("keeping preferences in memory only"), std::string::npos);
}

TEST_F(StoreTest, AFolderInTheFilesPlaceIsLeftAlone) {
  // A folder in the file's place is not a damaged store: it must be neither moved aside nor
  // emptied, and the store falls back to memory.
  std::filesystem::create_directory(file);
  WriteFile(file / "inside", "kept");
  PreferenceStore store(file);
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_TRUE(FilesStartingWith("prefs.db.corrupt-").empty());
  EXPECT_EQ(ReadFile(file / "inside"), "kept");
  EXPECT_EQ(log.Count(LogLevel::Warning, "keeping preferences in memory only"), 1);
}

}  // namespace
}  // namespace voltrix::test
