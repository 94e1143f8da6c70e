// All-or-nothing changes of the store, failed commits, counters and records.
#include <cmath>
#include <limits>
#include <map>

#include <sqlite3.h>

#include "platform/prefs/tests/faulty_vfs.h"
#include "platform/prefs/tests/store_fixture.h"

namespace voltrix::test {
namespace {

// Every key of a store file with its value as text, read past the store's own code.
std::map<std::string, std::string> Dump(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  // Opening read-only does not create a file, so a missing store gives an empty map, just as one
  // without a prefs table does.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    // quote() writes the value as an SQL literal and the kind goes in front: the int 4 becomes
    // "0:4" and the text ada becomes "2:'ada'".
    if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs", -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            std::to_string(sqlite3_column_int(s, 1)) + ":" + reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    // Must come before the close, which SQLite refuses while a statement is open. After a failed
    // prepare the pointer is null, which finalize accepts.
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

TEST_F(StoreTest, ChangeLandsWholeAndOnlyItsOwnReadsSeeItBeforehand) {
  PreferenceStore store(file);
  ASSERT_TRUE(store.SetInt("Awards", 4));
  PreferenceStore other(file);
  {
    PreferenceChange change = store.BeginChange();
    EXPECT_TRUE(store.SetInt("Awards", 7));
    EXPECT_TRUE(store.SetFloat("RoadTime", 6.5f));
    EXPECT_TRUE(store.SetString("RoadSolutions", "Cruiser;2;6.50;0,1,5,0:"));
    EXPECT_EQ(store.GetInt("Awards"), 7);
    EXPECT_FLOAT_EQ(store.GetFloat("RoadTime"), 6.5f);
    // Another connection (another process) sees the store as it was until the commit.
    EXPECT_EQ(other.GetInt("Awards"), 4);
    EXPECT_FALSE(other.HasKey("RoadTime"));
    const StoreResult saved = change.Commit();
    EXPECT_TRUE(saved.saved) << saved.error;
  }
  // The second connection was opened before the change began and sees the result without being
  // reopened.
  EXPECT_EQ(other.GetInt("Awards"), 7);
  EXPECT_EQ(other.GetString("RoadSolutions"), "Cruiser;2;6.50;0,1,5,0:");
  EXPECT_TRUE(store.SaveProblem().empty());
}

TEST_F(StoreTest, ChangeDroppedWithoutCommitLeavesTheStoreAsItWas) {
  {
    // Lives in its own scope so that it is closed before Dump reads the file.
    PreferenceStore store(file);
    ASSERT_TRUE(store.SetInt("Awards", 4));
    {
      // An overwrite, a deletion and a new key are undone together: "Awards" must come back as 4,
      // neither 5 nor missing.
      PreferenceChange change = store.BeginChange();
      EXPECT_TRUE(store.SetInt("Awards", 5));
      EXPECT_TRUE(store.DeleteKey("Awards"));
      EXPECT_TRUE(store.SetInt("RoadComplete", 1));
    }
    EXPECT_EQ(store.GetInt("Awards"), 4);
    EXPECT_FALSE(store.HasKey("RoadComplete"));
    // Writes after it are ordinary again.
    EXPECT_TRUE(store.SetInt("Graphics", 2));
  }
  const auto stored = Dump(file);
  // The two rows are "Awards" and "Graphics"; the dropped change left nothing behind.
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.at("Awards"), "0:4");
}

TEST_F(StoreTest, InnerChangesLandWithTheOutermostAndADroppedOneUndoesIt) {
  PreferenceStore store(file);
  {
    PreferenceChange outer = store.BeginChange();
    EXPECT_TRUE(store.SetInt("A", 1));
    {
      PreferenceChange inner = store.BeginChange();
      EXPECT_TRUE(store.SetInt("B", 2));
      // An inner commit answers that it saved although the file is still unchanged. Only the
      // outermost commit tells whether the values were stored.
      EXPECT_TRUE(inner.Commit().saved);
    }
    EXPECT_TRUE(Dump(file).empty()) << "nothing reaches the file before the outer commit";
    EXPECT_TRUE(outer.Commit().saved);
  }
  EXPECT_EQ(Dump(file).size(), 2u);
  {
    PreferenceChange outer = store.BeginChange();
    // The inner change ends at the closing brace without a commit. That dooms the outer one too,
    // so C, written before it, is lost along with D.
    EXPECT_TRUE(store.SetInt("C", 3));
    { PreferenceChange dropped = store.BeginChange(); static_cast<void>(store.SetInt("D", 4)); }
    const StoreResult saved = outer.Commit();
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(saved.error.find(file.string()), std::string::npos) << saved.error;
  }
  EXPECT_FALSE(store.HasKey("C"));
  EXPECT_FALSE(store.HasKey("D"));
  // Still just A and B from the first half of the test.
  EXPECT_EQ(Dump(file).size(), 2u);
}

// Every write point of a commit failing in turn: the change is reported unsaved, the store
// holds all of it or none of it (a failed sync cannot know whether the disk kept the log), a
// failed write leaves none of it, and what was stored before is untouched.
TEST_F(StoreTest, CommitFailingAtAnyWritePointSaysSoAndKeepsTheStoreWhole) {
  const std::map<std::string, std::string> change = {{"Awards", "0:7"}, {"Pack1Awards", "0:7"},
                                                     {"RoadComplete", "0:1"}, {"RoadSolutions", "2:'x'"}};
  const auto Apply = [](PreferenceStore& store) {
    // The setters' answers are dropped, so the verdict on a failed write rests on what Commit
    // returns.
    PreferenceChange c = store.BeginChange();
    static_cast<void>(store.SetInt("Awards", 7));
    static_cast<void>(store.SetInt("Pack1Awards", 7));
    static_cast<void>(store.SetInt("RoadComplete", 1));
    static_cast<void>(store.SetString("RoadSolutions", std::string(5000, 'x')));
    return c.Commit();
  };
  // Resets the file to two rows, "Awards" 4 and "UserName" ada. Its store closes on return, so the
  // store opened next goes through whatever file layer is installed by then. A failed ASSERT
  // leaves only this lambda, not the test.
  const auto Before = [&](const std::filesystem::path& at) {
    std::filesystem::remove(at);
    PreferenceStore store(at);
    ASSERT_TRUE(store.SetInt("Awards", 4));
    ASSERT_TRUE(store.SetString("UserName", "ada"));
  };
  Before(file);
  long points = 0;
  {
    // A trial run without faults, to learn how many write points one commit has.
    FaultyVfs::Install(-1);
    PreferenceStore store(file);
    // Opening has write points of its own, which must not be counted: with 3 after opening and 7
    // after the commit, the loop below would try points 1 to 4.
    const long opened = FaultyVfs::Count();
    ASSERT_TRUE(Apply(store).saved);
    points = FaultyVfs::Count() - opened;
    FaultyVfs::Uninstall();
  }
  ASSERT_GE(points, 2) << "a commit writes its log and syncs it";
  for (long failAt = 1; failAt <= points; ++failAt) {
    SCOPED_TRACE("write point " + std::to_string(failAt));
    Before(file);
    StoreResult saved;
    {
      FaultyVfs::Install(-1);
      PreferenceStore store(file);
      // Set after opening and counted from the present total, so the fault falls within the
      // change: at a count of 3, failing the 2nd point means failing point 5.
      FaultyVfs::FailAfter(failAt);
      saved = Apply(store);
      // Clears the fault before the store closes, so the writes made on closing go through. The
      // open store keeps the file handles it has; only later openings get the real layer.
      FaultyVfs::Uninstall();
      EXPECT_FALSE(store.SaveProblem().empty());
    }
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(saved.error.find(file.string()), std::string::npos) << saved.error;
    const auto stored = Dump(file);
    EXPECT_EQ(stored.at("UserName"), "2:'ada'");
    // "RoadComplete" exists only if the change was stored, so it decides which outcome the other
    // keys must match: four changed rows plus "UserName" make 5, or the original 2.
    const bool landed = stored.count("RoadComplete") == 1;
    EXPECT_EQ(stored.at("Awards"), landed ? "0:7" : "0:4");
    EXPECT_EQ(stored.count("Pack1Awards"), landed ? 1u : 0u);
    EXPECT_EQ(stored.count("RoadSolutions"), landed ? 1u : 0u);
    EXPECT_EQ(stored.size(), landed ? 5u : 2u);
  }
}

TEST_F(StoreTest, ChangeOfAStoreThatCannotBeWrittenIsReportedWithTheReason) {
  // A regular file where the store's folder should be: no user, root included, can use it.
  const std::filesystem::path blocker = folder / "blocker";
  { std::ofstream(blocker) << "x"; }
  PreferenceStore store(blocker / "prefs.db");
  ASSERT_FALSE(store.IsPersistent());
  // The problem is known from opening on, before anything has been written.
  EXPECT_NE(store.SaveProblem().find((blocker / "prefs.db").string()), std::string::npos) << store.SaveProblem();
  PreferenceChange change = store.BeginChange();
  static_cast<void>(store.SetInt("Awards", 3));
  EXPECT_EQ(store.GetInt("Awards"), 3) << "kept in memory for this run";
  const StoreResult saved = change.Commit();
  EXPECT_FALSE(saved.saved);
  // Commit passes on the reason the store could not be opened, even though the setters kept the
  // value in memory.
  EXPECT_NE(saved.error.find("cannot be used"), std::string::npos) << saved.error;
}

TEST(CappedAdd, StopsAtTheIntRangeInsteadOfWrapping) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    int value, add, sum;
  };
  // The first pair is plain addition and the second reaches the maximum exactly. The next two
  // would pass it and stay there; the fifth does the same at the minimum. The last crosses no
  // limit.
  const Case cases[] = {{3, 1, 4}, {kMax - 1, 1, kMax}, {kMax, 1, kMax}, {kMax, 3, kMax},
                        {kMin, -1, kMin}, {-5, 2, -3}};
  for (const Case& c : cases) EXPECT_EQ(CappedAdd(c.value, c.add), c.sum) << c.value << " + " << c.add;
}

TEST_F(StoreTest, RecordsNoRunCanHaveGivenReadAsNone) {
  PreferenceStore store(file);
  struct Case {
    float stored;
    float read;
  };
  const Case floats[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                         {std::numeric_limits<float>::infinity(), 0.0f},
                         {-1.0f, 0.0f},
                         {0.0f, 0.0f},
                         {6.25f, 6.25f}};
  for (const Case& c : floats) {
    // The plain setter accepts these values, even NaN and negatives. The filtering happens on
    // reading, in the record getters: -1.0f is stored but read as 0.0f, while 6.25f comes back
    // unchanged.
    ASSERT_TRUE(store.SetFloat("RoadTime", c.stored));
    EXPECT_EQ(store.GetRecordFloat("RoadTime"), c.read) << c.stored;
  }
  const int ints[][2] = {{-1, 0}, {0, 0}, {3, 3}};
  for (const auto& c : ints) {
    ASSERT_TRUE(store.SetInt("RoadCommands", c[0]));
    EXPECT_EQ(store.GetRecordInt("RoadCommands"), c[1]) << c[0];
  }
  // A text under a record's key also counts as no record.
  ASSERT_TRUE(store.SetString("RoadTime", "fast"));
  EXPECT_EQ(store.GetRecordFloat("RoadTime"), 0.0f);
}

}  // namespace
}  // namespace voltrix::test
