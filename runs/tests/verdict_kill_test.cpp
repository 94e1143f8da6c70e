// A run killed at any write of the store, one write point after another: the store stays
// sound, nothing stored before is lost, the award flags and the totals agree, and a later run
// brings the store to the result of a run never killed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "content/content_loader.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/tests/faulty_vfs.h"
#include "platform/util/log.h"
#include "platform/util/tests/temp_folder.h"
#include "runs/headless_run.h"

namespace voltrix::test {
namespace {

using Dump = std::map<std::string, std::string>;

// Every key with its kind and value as SQL text, read past the store's own code.
Dump Read(const std::filesystem::path& file, std::string* integrity = nullptr) {
  Dump out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (integrity && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      *integrity = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs", -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
            std::to_string(sqlite3_column_int(s, 1)) + ":" + reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

int IntOf(const Dump& d, const std::string& key) {
  const auto it = d.find(key);
  return it == d.end() ? 0 : std::stoi(it->second.substr(2));
}

class VerdictUnderKill : public ::testing::Test {
 protected:
  VerdictUnderKill() { Log::SetStderr(false); }
  ~VerdictUnderKill() override { Log::SetStderr(true); }

  RunReport Run(const std::filesystem::path& store, int road) {
    RunOptions o;
    o.pack = "0";
    o.road = std::to_string(road);
    o.vehicle = content.packs[0].roads[static_cast<std::size_t>(road)].reference.vehicle;
    o.program = content.packs[0].roads[static_cast<std::size_t>(road)].reference.program;
    o.prefsFile = store.string();
    o.frameRate = 30.0f;
    return RunRoad(o);
  }

  // The award flags of every road of the first pack, added up.
  int Flags(const Dump& d) const {
    int sum = 0;
    for (const RoadContent& road : content.packs[0].roads)
      for (const char* suffix : {"Complete", "timeAward", "commandAward"}) sum += IntOf(d, road.name + suffix);
    return sum;
  }

  GameContent content = *LoadGameContent().content;
  TempFolder folder;
};

TEST_F(VerdictUnderKill, EveryWritePointLeavesAWholeVerdictAndALaterRunCompletesIt) {
  // Before: another road done, and settings of the player's own.
  const std::filesystem::path before = folder / "before.db";
  ASSERT_EQ(Run(before, 1).outcome, "complete");
  {
    PreferenceStore store(before);
    ASSERT_TRUE(store.SetString("UserName", "ada"));
    ASSERT_TRUE(store.SetInt("Graphics", 2));
  }
  const Dump start = Read(before);
  ASSERT_EQ(IntOf(start, "Awards"), 3);

  // The result of the run never killed.
  const std::filesystem::path whole = folder / "whole.db";
  std::filesystem::copy_file(before, whole);
  const RunReport full = Run(whole, 0);
  ASSERT_EQ(full.outcome, "complete");
  ASSERT_TRUE(full.saved) << full.saveError;
  const Dump result = Read(whole);
  ASSERT_EQ(IntOf(result, "Awards"), 6);
  const std::string road = content.packs[0].roads[0].name;

  const std::filesystem::path trial = folder / "trial.db";
  long point = 1;
  for (;; ++point) {
    SCOPED_TRACE("killed before write point " + std::to_string(point));
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(trial.string() + suffix);
    std::filesystem::copy_file(before, trial);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultyVfs::Install(point);
      const RunReport report = Run(trial, 0);
      _exit(report.outcome == "complete" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      // The run made fewer writes than this: every point has been tried.
      ASSERT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    std::string integrity;
    const Dump after = Read(trial, &integrity);
    EXPECT_EQ(integrity, "ok");
    // Nothing stored before is lost; every key holds its old value or the run's.
    for (const auto& [key, value] : start) {
      ASSERT_TRUE(after.count(key)) << key << " was lost";
      EXPECT_TRUE(after.at(key) == value || (result.count(key) && after.at(key) == result.at(key))) << key;
    }
    for (const auto& [key, value] : after)
      EXPECT_TRUE(start.count(key) || (result.count(key) && result.at(key) == value)) << key << " = " << value;
    // The verdict is all there or not at all, and the totals agree with the flags.
    const bool judged = after.count(road + "Complete") == 1;
    for (const char* suffix : {"Time", "Commands", "timeAward", "commandAward", "Solutions"})
      EXPECT_EQ(after.count(road + suffix), judged ? 1u : 0u) << suffix;
    EXPECT_EQ(IntOf(after, "Awards"), Flags(after));
    EXPECT_EQ(IntOf(after, "Pack1Awards"), Flags(after));

    // The store opens as it is (not moved aside), and running again gives the whole result.
    const RunReport again = Run(trial, 0);
    EXPECT_TRUE(again.saved) << again.saveError;
    EXPECT_EQ(Read(trial), result);
    EXPECT_TRUE(std::filesystem::exists(trial));
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
  }
  // Selection, auto-saved program and verdict each write and sync: many points were tried.
  EXPECT_GT(point, 6);
}

}  // namespace
}  // namespace voltrix::test
