/*
 * Launches programs with posix_spawnp and collects their exit status. RunProgram and StartProgram
 * share the same Spawn and Wait steps and differ only in whether the caller blocks or a detached
 * thread does the waiting.
 */
#include "platform/device/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace voltrix {

namespace {

// The child's pid, or -1. Its standard streams go to /dev/null: the desktop's tools may talk.
pid_t Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end in null. Its other pointers borrow from argv, which outlives the
  // spawn call.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

int Wait(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated; other errors give up.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  return pid < 0 ? -1 : Wait(pid);
}

bool StartProgram(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  if (pid < 0) return false;
  // Someone must wait for the child, or it would stay a zombie after exiting.
  std::thread([pid] { static_cast<void>(Wait(pid)); }).detach();
  return true;
}

}  // namespace voltrix
