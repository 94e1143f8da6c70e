#pragma once
// Runs an executable from the outside, as a player or a script does: its output is captured in
// files of a fresh folder per test, and its exit code is read back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace voltrix::test {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

/// A loopback TCP port of the system's choosing, for a service that misbehaves: listening, it
/// takes connections and never answers (a server that hangs); made with `listening` false, the
/// port is given back at once and refuses connections (a server that is gone).
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         (!listening || ::listen(fd, 4) == 0) &&
         ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port = ntohs(address.sin_port);
    if (!listening) Close();
  }
  ~LoopbackPort() { Close(); }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  bool Ok() const { return ok; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

 private:
  int fd = -1;
  int port = 0;
  bool ok = false;
};

/// A test with a folder of its own, removed afterwards, and a way to run programs in it.
class OutsideRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("voltrix_app_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  /// Games run by this test start with online play off unless they are given --server or
  /// --offline, or this is set: then they serve themselves as a player's game does.
  bool gameServesItself = false;

  Outcome Run(const std::string& program, const std::vector<std::string>& args) {
    const std::string outPath = Path("stdout"), errPath = Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
#ifdef VOLTRIX_GAME_PATH
    // A game would otherwise serve itself, seeding a database of its own in the test's folder:
    // only the tests of online play pay for that.
    if (program == VOLTRIX_GAME_PATH && !gameServesItself &&
        std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--server" || a == "--offline"; }) ==
            args.end())
      all.push_back("--offline");
#endif
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << program;
      return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
  }

  std::string Path(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

}  // namespace voltrix::test
