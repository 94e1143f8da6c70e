/*
 * Tests the log end to end: lines go in through the static Log calls and are read back from the
 * file, a redirected stderr or a capture. The log's state is shared by the whole process, so the
 * fixture points it at a temporary file with stderr off before each test and resets both
 * afterwards. The file is opened only when a line is written, so a test picks the file first, then
 * logs, then reads.
 */
#include "platform/util/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/util/tests/temp_folder.h"

namespace voltrix::test {
namespace {

// A final newline adds no empty entry, so the size equals the number of log lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sends fd 2 into a file while it lives, so a test can read what the log wrote to stderr.
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& file) : path(file) {
    std::fflush(stderr);
    // The duplicate keeps the original stderr open while dup2 replaces descriptor 2; Restore
    // copies it back.
    saved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrToFile() { Restore(); }
  // Ends the redirection before reading, so lines logged after this call go to the real stderr.
  std::string Text() {
    Restore();
    return ReadFile(path);
  }

 private:
  void Restore() {
    // A negative value marks stderr as already restored, so the destructor does nothing after
    // Text.
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    saved = -1;
  }
  std::filesystem::path path;
  int saved = -1;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::SetFile(folder / "voltrix.log");
  }
  void TearDown() override {
    // The empty path closes the file and turns file output off before the folder member is
    // destroyed, so later lines do not fall back to the default file.
    Log::SetFile({});
    Log::SetStderr(true);
  }
  TempFolder folder;
};

TEST_F(LogTest, FileLinesCarryAUtcTimestampAndTheLevelWord) {
  // A zone far from UTC: a local-time stamp would be hours off.
  const char* savedZone = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer; savedZone is afterwards only tested
  // for null.
  const std::string zone = savedZone ? savedZone : "";
  ::setenv("TZ", "XYZ-5:30", 1);
  ::tzset();
  const auto before = std::chrono::system_clock::now();
  Log::Info("Destroying current vehicle");
  Log::Warning("Store reset");
  Log::Error("Lost the connection");
  savedZone ? ::setenv("TZ", zone.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();

  const std::vector<std::string> lines = Lines(ReadFile(folder / "voltrix.log"));
  ASSERT_EQ(lines.size(), 3u);
  const std::regex form(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}Z (.*)$)");
  const char* rests[] = {"Info: Destroying current vehicle", "Warning: Store reset",
                         "Error: Lost the connection"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, form)) << lines[i];
    EXPECT_EQ(match[7].str(), rests[i]);
    std::tm utc{};
    utc.tm_year = std::stoi(match[1]) - 1900;
    utc.tm_mon = std::stoi(match[2]) - 1;
    utc.tm_mday = std::stoi(match[3]);
    utc.tm_hour = std::stoi(match[4]);
    utc.tm_min = std::stoi(match[5]);
    utc.tm_sec = std::stoi(match[6]);
    // timegm reads the fields as UTC whatever TZ says, so a stamp in the test zone's local time
    // would land 5.5 hours away.
    const auto stamped = std::chrono::system_clock::from_time_t(::timegm(&utc));
    // The parsed stamp drops its milliseconds and can fall just before the saved time, hence the
    // absolute difference.
    EXPECT_LT(std::chrono::abs(stamped - before), std::chrono::minutes(1)) << lines[i];
  }
}

TEST_F(LogTest, StderrLineHasTheLevelWordAndNoTimestamp) {
  Log::SetStderr(true);
  StderrToFile err(folder / "stderr.txt");
  Log::Warning("careful");
  Log::Info("noted");
  EXPECT_EQ(err.Text(), "Warning: careful\nInfo: noted\n");
}

TEST_F(LogTest, MessageWithNewlinesStaysOneLine) {
  LogCapture capture;
  Log::Error("first\nsecond\r\nthird\tend");
  const std::vector<std::string> lines = Lines(ReadFile(folder / "voltrix.log"));
  ASSERT_EQ(lines.size(), 1u);
  // Each control character becomes one space, so "\r\n" leaves two; the tab is the exception and
  // stays.
  EXPECT_NE(lines[0].find("Error: first second  third\tend"), std::string::npos) << lines[0];
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].message, "first second  third\tend");
}

TEST_F(LogTest, AppendsToAnExistingFileAndCreatesMissingFolders) {
  const auto file = folder / "a" / "b" / "voltrix.log";
  WriteFile(folder / "kept.log", "earlier line\n");
  Log::SetFile(folder / "kept.log");
  Log::Info("later line");
  const std::vector<std::string> kept = Lines(ReadFile(folder / "kept.log"));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], "earlier line");

  Log::SetFile(file);
  Log::Info("into a new folder");
  EXPECT_EQ(Lines(ReadFile(file)).size(), 1u);
}

TEST_F(LogTest, UnopenableFileWarnsOnceAndLoggingCarriesOn) {
  // A regular file stands where the log needs a folder, so CreateFolder fails and the log file is
  // never opened.
  WriteFile(folder / "plain", "a file, not a folder");
  Log::SetFile(folder / "plain" / "voltrix.log");
  Log::SetStderr(true);
  StderrToFile err(folder / "stderr.txt");
  LogCapture capture;
  Log::Info("one");
  Log::Info("two");
  Log::Warning("three");
  const std::string text = err.Text();

  EXPECT_EQ(capture.Count(LogLevel::Warning, "Cannot write the log file"), 1);
  // Three messages plus the log's own warning. That warning is raised while "one" is being
  // emitted, after "one" has reached the captures and stderr, so it takes index 1 and "three"
  // takes index 3.
  EXPECT_EQ(capture.Lines().size(), 4u);
  EXPECT_EQ(capture.Count(LogLevel::Warning, "three"), 1);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Info: one");
  EXPECT_NE(lines[1].find("Warning: Cannot write the log file " +
                          (folder / "plain" / "voltrix.log").string()),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[3], "Warning: three");
}

TEST_F(LogTest, LargeFileIsSetAsideWhenOpened) {
  const auto file = folder / "big.log";
  // 2 << 20 bytes is twice the 1 << 20 limit, which is checked only on opening, so the file must
  // be this large before the first line is logged.
  WriteFile(file, std::string(2 << 20, 'x'));
  Log::SetFile(file);
  Log::Info("fresh start");
  EXPECT_EQ(std::filesystem::file_size(folder / "big.log.1"), 2u << 20);
  EXPECT_EQ(Lines(ReadFile(file)).size(), 1u);
}

TEST_F(LogTest, CapturesSeeEveryLineInOrderWhileTheyLive) {
  Log::Info("before");
  // Registered after "before" was logged, so that line is absent; it keeps recording when the
  // inner capture ends.
  LogCapture outer;
  Log::Info("a");
  {
    LogCapture inner;
    Log::Warning("b");
    ASSERT_EQ(inner.Lines().size(), 1u);
    EXPECT_EQ(inner.Lines()[0].level, LogLevel::Warning);
  }
  Log::Error("c");
  const std::vector<LogLine> lines = outer.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message, "a");
  EXPECT_EQ(lines[1].message, "b");
  EXPECT_EQ(lines[2].message, "c");
  EXPECT_EQ(lines[2].level, LogLevel::Error);
}

TEST_F(LogTest, DefaultFileIsInTheDataFolderCreatedOnDemand) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  // Forgets the path chosen in SetUp, so the default is worked out again under the new
  // XDG_DATA_HOME.
  Log::UseDefaultFile();
  EXPECT_EQ(Log::File(), folder / "data" / "voltrix" / "voltrix.log");
  // Asking for the path creates nothing; the folders appear with the first line.
  EXPECT_FALSE(std::filesystem::exists(folder / "data"));
  Log::Info("first line");
  // The path was fixed when the line was written, so the variable can go back before the file is
  // read.
  saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(Lines(ReadFile(folder / "data" / "voltrix" / "voltrix.log")).size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "data" / "voltrix").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace voltrix::test
