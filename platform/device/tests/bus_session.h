#pragma once
// A private session bus with the notification stand-in on it, for one test: started with
// dbus-run-session, ended by closing the stand-in's input (the bus goes with it). The lines the
// stand-in writes are read as they come.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace voltrix::test {

class NotificationBusSession {
 public:
  explicit NotificationBusSession(const std::string& standin) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                               const_cast<char*>(standin.c_str()), nullptr};
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
    const std::string ready = NextLine();
    if (ready.rfind("READY ", 0) == 0) address = ready.substr(6);
  }
  ~NotificationBusSession() {
    if (input >= 0) close(input);
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
    if (output >= 0) close(output);
  }
  NotificationBusSession(const NotificationBusSession&) = delete;
  NotificationBusSession& operator=(const NotificationBusSession&) = delete;

  /// The bus's address; empty when the session did not start.
  std::string address;

  /// The stand-in's next line, waiting up to 10 s; empty when none came.
  std::string NextLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (const std::size_t end = buffer.find('\n'); end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || output < 0) return {};
      pollfd fd{output, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t got = read(output, chunk, sizeof chunk);
      if (got <= 0) return {};
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  std::string buffer;
};

}  // namespace voltrix::test
