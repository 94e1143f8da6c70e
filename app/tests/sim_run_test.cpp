// voltrix-sim run from the outside: its arguments, exit codes, and the JSON of a real run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace voltrix {
namespace {

struct RunOutcome {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class SimRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("voltrix_sim_run_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  RunOutcome Run(std::vector<std::string> args) {
    const std::string outPath = Path("stdout"), errPath = Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = VOLTRIX_SIM_PATH;
    args.insert(args.begin(), "run");
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    RunOutcome outcome;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
    return outcome;
  }

  std::string Path(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

const std::vector<std::string> kFirstDrive = {"--pack", "Pack1", "--road", "First Drive", "--vehicle", "Cruiser",
                                              "--program", "0,1,5.9,0:2,1,2.5,3:"};

TEST_F(SimRun, BadArgumentsGiveOneLineAndExitCodeTwo) {
  std::ofstream(Path("program.txt")) << "0,1,5.9,0:2,1,2.5,3:\n";
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser"}, "--program"},
      {{"--pack", "Pack9", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,1,0:"}, "Pack9"},
      {{"--pack", "Pack1", "--road", "Nowhere", "--vehicle", "Cruiser", "--program", "0,1,1,0:"}, "Nowhere"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Hovercraft", "--program", "0,1,1,0:"}, "Hovercraft"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", Path("missing.txt")}, "missing.txt"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,x,0:"}, "program"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "0,1,1,0:", "--time-scale", "0"},
       "--time-scale"},
      {{"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program-file", Path("program.txt"), "--prefs",
        "/proc/no/such/prefs.db"},
       "/proc/no/such/prefs.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const RunOutcome o = Run(c.args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

TEST_F(SimRun, RealRunPrintsOneJsonObjectWithItsOutcomeAndAwards) {
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--prefs", Path("prefs.db"), "--json"});
  const RunOutcome first = Run(args);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 1);
  for (const char* part : {"\"pack\": \"Pack1\"", "\"roadName\": \"First Drive\"", "\"vehicleName\": \"Cruiser\"",
                           "\"commands\": 2", "\"outcome\": \"complete\"", "\"failure\": null",
                           "\"awards\": {\"complete\": true, \"time\": true, \"commands\": true}",
                           "\"totals\": {\"awards\": 3, \"packAwards\": 3}", "\"final\": {\"position\": [",
                           "\"simSeconds\": "})
    EXPECT_NE(first.out.find(part), std::string::npos) << part << " in " << first.out;
  // The store keeps the progress: the same run again earns nothing new.
  const RunOutcome again = Run(args);
  EXPECT_NE(again.out.find("\"awards\": {\"complete\": false, \"time\": false, \"commands\": false}"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("\"totals\": {\"awards\": 3,"), std::string::npos) << again.out;
}

TEST_F(SimRun, ProgramFromAFileRunsLikeTheSameText) {
  std::ofstream(Path("program.txt")) << "0,1,5.9,0:2,1,2.5,3:\n";
  const RunOutcome fromText = Run(kFirstDrive);
  const RunOutcome fromFile =
      Run({"--pack", "0", "--road", "0", "--vehicle", "4", "--program-file", Path("program.txt")});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const auto withoutWallTime = [](const std::string& json) { return json.substr(0, json.find("\"simSeconds\"")); };
  EXPECT_EQ(withoutWallTime(fromFile.out), withoutWallTime(fromText.out));
}

TEST_F(SimRun, FramesArePicturesOfTheRunAtTheAskedInterval) {
  if (std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  std::vector<std::string> args = kFirstDrive;
  args.insert(args.end(), {"--frames", Path("frames"), "--frame-every", "2"});
  const RunOutcome o = Run(args);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // A 7.16 s run: pictures at 0, 2, 4 and 6 s.
  for (const char* name : {"frame_0001.png", "frame_0002.png", "frame_0003.png", "frame_0004.png"})
    EXPECT_GT(std::filesystem::file_size(folder / "frames" / name), 1000u) << name;
  EXPECT_FALSE(std::filesystem::exists(folder / "frames" / "frame_0005.png"));
}

TEST_F(SimRun, FailedRunStillExitsZero) {
  const RunOutcome o = Run({"--pack", "Pack1", "--road", "0", "--vehicle", "Cruiser", "--program", "2,1,3,3:"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("\"outcome\": \"failed\", \"failure\": \"Failed To Complete Level\""), std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace voltrix
