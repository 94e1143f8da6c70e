// Several processes on one store, and a process killed while it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/tests/store_fixture.h"
#include "platform/util/random.h"

namespace voltrix::test {
namespace {

// Starts `body` in a child process that ends with its return value as exit status. The child
// never returns into the test framework. Call it only while this process has no store open:
// SQLite connections (and their lock bookkeeping) must not be carried across a fork.
template <typename Body>
pid_t StartChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// Waits for a child and gives its exit status, or 1000 + the signal that ended it.
int Finish(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

// A pipe whose write end children block on until the parent fires it, so they start together.
class StartingGun {
 public:
  StartingGun() { EXPECT_EQ(::pipe(fds), 0); }
  ~StartingGun() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  // In a child: waits for the gun.
  void Wait() {
    ::close(fds[1]);
    char byte;
    while (::read(fds[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  void Fire() {
    ::close(fds[1]);
    fds[1] = -1;
  }

 private:
  int fds[2] = {-1, -1};
};

TEST_F(StoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 500;
  StartingGun gun;
  std::vector<pid_t> children;
  for (const char* prefix : {"a", "b"}) {
    children.push_back(StartChild([&, prefix] {
      gun.Wait();
      PreferenceStore store(file);
      if (!store.IsPersistent()) return 2;
      for (int i = 0; i < kWrites; ++i) {
        const std::string key = prefix + std::to_string(i);
        const bool saved = prefix[0] == 'a' ? store.SetInt(key, i)
                                            : store.SetString(key, "value " + std::to_string(i));
        if (!saved) return 3;
      }
      return 0;
    }));
  }
  // Open while the children wait (not before they are forked: a child must never inherit an open
  // connection): the parent's next reads, on this same connection, must see their writes.
  PreferenceStore parent(file);
  EXPECT_FALSE(parent.HasKey("a0"));
  gun.Fire();
  for (pid_t child : children) EXPECT_EQ(Finish(child), 0);

  PreferenceStore fresh(file);
  for (const PreferenceStore* store : {&parent, &fresh}) {
    for (int i = 0; i < kWrites; ++i) {
      ASSERT_EQ(store->GetInt("a" + std::to_string(i), -1), i);
      ASSERT_EQ(store->GetString("b" + std::to_string(i)), "value " + std::to_string(i));
    }
  }
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(StoreTest, ProcessesCreatingTheStoreTogetherShareOneStore) {
  constexpr int kProcesses = 4;
  StartingGun gun;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(StartChild([&, p] {
      gun.Wait();
      PreferenceStore store(file);
      if (!store.IsPersistent()) return 2;
      return store.SetInt("Process" + std::to_string(p), p) ? 0 : 3;
    }));
  }
  gun.Fire();
  for (pid_t child : children) EXPECT_EQ(Finish(child), 0);

  PreferenceStore store(file);
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_EQ(store.GetInt("Process" + std::to_string(p), -1), p);
  EXPECT_TRUE(FilesStartingWith("prefs.db.corrupt-").empty());
  EXPECT_EQ(log.Lines().size(), 0u);
}

// What a writer killed at step `reported` (its last reported write) may have left: step i wrote
// key "k<i>" (an int for even i, a two-page text for odd i), then "Last" = i, then reported i.
std::string LongText(int step) { return std::string(6000, static_cast<char>('a' + step % 26)); }

TEST_F(StoreTest, KilledWriterLosesNoCompletedWrite) {
  constexpr int kIterations = 40;
  Random random(1234);
  int killedWhileWriting = 0;
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    const auto storeFile = folder / ("kill" + std::to_string(iteration) + ".db");
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = StartChild([&] {
      ::close(report[0]);
      PreferenceStore store(storeFile);
      if (!store.IsPersistent()) return 2;
      for (int step = 0; step < 1000000; ++step) {
        const std::string key = "k" + std::to_string(step);
        const bool saved =
            step % 2 == 0 ? store.SetInt(key, step) : store.SetString(key, LongText(step));
        if (!saved || !store.SetInt("Last", step)) return 3;
        // Only now is the step complete.
        if (::write(report[1], &step, sizeof step) != sizeof step) return 4;
      }
      return 5;
    });
    ::close(report[1]);
    int reported = -1;
    // Every fifth kill may land while the store opens; the others wait for the first completed
    // write, so a busy machine (slow to start the child) still kills mid-stream.
    const bool midStream = iteration % 5 != 0;
    if (midStream) {
      int step;
      ASSERT_EQ(::read(report[0], &step, sizeof step), static_cast<ssize_t>(sizeof step));
      ASSERT_EQ(step, 0);
      reported = step;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random.Range(0, 80000)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(Finish(child), 1000 + SIGKILL) << "the writer ended before it was killed";

    for (int step; ::read(report[0], &step, sizeof step) == sizeof step;) {
      ASSERT_EQ(step, reported + 1);
      reported = step;
    }
    ::close(report[0]);
    if (reported >= 0) ++killedWhileWriting;

    PreferenceStore store(storeFile);
    ASSERT_TRUE(store.IsPersistent());
    for (int step = 0; step <= reported; ++step) {
      const std::string key = "k" + std::to_string(step);
      if (step % 2 == 0) {
        ASSERT_EQ(store.GetInt(key, -1), step) << key;
      } else {
        ASSERT_EQ(store.GetString(key), LongText(step)) << key;
      }
    }
    // At most the one step in flight when the kill came is there beyond the reports, and
    // whole: its key may be written without "Last", never "Last" without its key.
    const int last = store.GetInt("Last", -1);
    EXPECT_TRUE(last == reported || last == reported + 1) << last << " after " << reported;
    EXPECT_FALSE(store.HasKey("k" + std::to_string(reported + 2)));
    if (store.HasKey("k" + std::to_string(reported + 1)) && (reported + 1) % 2 == 1) {
      EXPECT_EQ(store.GetString("k" + std::to_string(reported + 1)), LongText(reported + 1));
    }
    if (last == reported + 1) {
      EXPECT_TRUE(store.HasKey("k" + std::to_string(last)));
    }
  }
  // Nothing was moved aside or reported: every killed store opened clean.
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_TRUE(FilesStartingWith("kill").size() >= kIterations);
  // The delays must catch the writer mid-stream, not only while it opens.
  EXPECT_GE(killedWhileWriting, kIterations * 4 / 5);
}

}  // namespace
}  // namespace voltrix::test
