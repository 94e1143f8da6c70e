#pragma once
// What the server tests start for themselves: voltrix-server processes on loopback, and a
// throwaway PostgreSQL cluster in a temporary folder.
#include <httplib.h>
#include <libpq-fe.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace voltrix::server::testing {

inline std::filesystem::path MakeTempFolder(const std::string& purpose) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("vs-" + purpose + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

/// A voltrix-server process; killed (SIGKILL) when this goes, if still running.
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    if (pid > 0) Kill();
  }

  /// Starts it with `arguments` and waits (up to `seconds`) for its "listening on" line. False
  /// when it exited or said nothing; `Output()` then holds what it printed.
  bool Start(const std::vector<std::string>& arguments, const std::filesystem::path& logFile, double seconds = 120) {
    log = logFile;
    int out[2];
    if (::pipe(out) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      const int err = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) ::dup2(err, 2);
      ::close(out[0]);
      std::vector<char*> argv;
      std::string program = VOLTRIX_SERVER_PATH;
      argv.push_back(program.data());
      std::vector<std::string> copy = arguments;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdoutFd = out[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      char c;
      const ssize_t got = ::read(stdoutFd, &c, 1);
      if (got <= 0) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (firstLine.empty()) firstLine = line;
      const std::string prefix = "listening on http://";
      if (line.rfind(prefix, 0) == 0) {
        port = std::stoi(line.substr(line.rfind(':') + 1));
        return true;
      }
      line.clear();
    }
    if (firstLine.empty()) firstLine = line;
    return false;
  }

  /// Sends SIGTERM and waits; the exit status, or -1 if it was killed by a signal.
  int Terminate() {
    ::kill(pid, SIGTERM);
    return Wait();
  }
  /// Kills it at once (SIGKILL) and reaps it.
  void Kill() {
    ::kill(pid, SIGKILL);
    Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    if (stdoutFd >= 0) ::close(stdoutFd);
    stdoutFd = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Port() const { return port; }
  const std::string& FirstLine() const { return firstLine; }
  std::string Log() const {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    return client;
  }

 private:
  pid_t pid = -1;
  int stdoutFd = -1;
  int port = 0;
  std::string firstLine;
  std::filesystem::path log;
};

/// Runs a command, optionally as another user; its exit status.
inline int RunCommand(const std::vector<std::string>& command, const std::string& asUser) {
  std::vector<std::string> full;
  if (!asUser.empty()) full = {"/usr/sbin/runuser", "-u", asUser, "--"};
  full.insert(full.end(), command.begin(), command.end());
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A PostgreSQL cluster of its own in a temporary folder, listening only on a unix socket
/// there. As root, the cluster runs as the "postgres" system user, as PostgreSQL requires.
class PostgresCluster {
 public:
  /// The binaries' folder (the newest installed major version), or empty.
  static std::filesystem::path BinFolder() {
    std::filesystem::path best;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
      if (std::filesystem::exists(entry.path() / "bin" / "initdb") && entry.path() > best.parent_path())
        best = entry.path() / "bin";
    return best;
  }

  /// Starts the cluster; the error says what failed.
  bool Start(std::string& error) {
    const std::filesystem::path bin = BinFolder();
    if (bin.empty()) return error = "PostgreSQL's initdb is not installed (scripts/install-deps.sh installs it)", false;
    folder = MakeTempFolder("pg");
    if (folder.empty()) return error = "cannot make a temporary folder", false;
    if (::geteuid() == 0) {
      user = "postgres";
      const passwd* account = ::getpwnam(user.c_str());
      if (!account) return error = "there is no postgres system user to run the cluster as", false;
      if (::chown(folder.c_str(), account->pw_uid, account->pw_gid) != 0)
        return error = "cannot give the cluster's folder to postgres", false;
    }
    const std::string data = (folder / "data").string();
    if (RunCommand({(bin / "initdb").string(), "-D", data, "-U", "voltrix", "-A", "trust", "-E", "UTF8",
                    "--locale=C", "--no-sync"},
                   user) != 0)
      return error = "initdb failed", false;
    const std::string options = "-k " + folder.string() + " -c listen_addresses= -c fsync=off -c max_connections=200";
    if (RunCommand({(bin / "pg_ctl").string(), "-D", data, "-l", (folder / "log").string(), "-o", options, "-w", "start"},
                   user) != 0)
      return error = "pg_ctl start failed", false;
    started = true;
    return true;
  }

  ~PostgresCluster() {
    if (started)
      RunCommand({(BinFolder() / "pg_ctl").string(), "-D", (folder / "data").string(), "-m", "immediate", "stop"}, user);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  /// A libpq address of database `name` of this cluster.
  std::string Address(const std::string& name) const {
    return "postgresql:///" + name + "?host=" + folder.string() + "&user=voltrix";
  }

  /// Makes an empty database; empty when it fails.
  std::optional<std::string> NewDatabase(const std::string& name) const {
    PGconn* connection = PQconnectdb(Address("postgres").c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
      PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
      ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      PQclear(result);
    }
    PQfinish(connection);
    if (!ok) return std::nullopt;
    return Address(name);
  }

 private:
  std::filesystem::path folder;
  std::string user;
  bool started = false;
};

/// The one cluster of this test program, started on first use; null (with the reason) when
/// PostgreSQL cannot run here.
inline PostgresCluster* SharedCluster(std::string& whyNot) {
  static std::string reason;
  static PostgresCluster* cluster = [] {
    auto* made = new PostgresCluster;
    if (!made->Start(reason)) {
      delete made;
      return static_cast<PostgresCluster*>(nullptr);
    }
    return made;
  }();
  static const bool stopAtExit = [] {
    std::atexit([] { delete cluster; });
    return true;
  }();
  (void)stopAtExit;
  whyNot = reason;
  return cluster;
}

/// True on the CI machine, where a missing PostgreSQL is a failure rather than a skip.
inline bool OnCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace voltrix::server::testing
