// voltrix-server: the game's daily challenge, opponent and upload services.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/util/log.h"
#include "server/game_server.h"

namespace {

// Kept apart from 1, which main returns when the server cannot start.
constexpr int kBadArguments = 2;

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "voltrix-server: %s\n", message.c_str());
  return kBadArguments;
}

// "HOST:PORT" or "[IPV6]:PORT".
bool ReadListen(const std::string& text, std::string& host, int& port) {
  // Splitting at the last colon leaves those inside a bracketed IPv6 address alone: "[::1]:8080"
  // gives the host "[::1]" and the port 8080. A colon at either end would leave the host or the
  // port empty.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  // "[::1]" becomes "::1"; "[]" becomes empty and is refused by the last test.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = text.substr(colon + 1);
  // Five digits at most, and nothing but digits, so stoi can neither throw nor overflow. 99999
  // gets through here and fails the range test below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  port = std::stoi(digits);
  return !host.empty() && port <= 65535;
}

}  // namespace

// The order matters: options first, then the signal mask, then the server with its threads. After
// that the main thread only waits for a stop signal. Returns 2 for bad arguments, 1 when the
// server does not start and 0 after a requested stop.
int main(int argc, char** argv) {
  voltrix::server::ServerOptions options;
  // An address with a password stays out of the process list when it comes from the environment.
  if (const char* database = std::getenv("VOLTRIX_DATABASE"); database && *database) options.database = database;
  std::string listen = "127.0.0.1:8080";
  bool noHouseRuns = false;

  CLI::App app{"voltrix-server: the daily challenge, opponent and upload services of Voltrix", "voltrix-server"};
  app.add_option("--listen", listen, "address to listen on, HOST:PORT (port 0 picks a free one)")->capture_default_str();
  // Parsing overwrites the value taken from the environment only when the option is given, so the
  // command line wins over VOLTRIX_DATABASE.
  app.add_option("--database", options.database,
                 "sqlite:FILE or postgresql://... (default: $VOLTRIX_DATABASE, else sqlite:voltrix-server.db)");
  app.add_option("--content", options.contentFolder, "the game's content folder (default: the game's own)");
  app.add_option("--threads", options.threads, "threads answering requests")->check(CLI::Range(1, 1024))->capture_default_str();
  app.add_option("--verify-workers", options.verifyWorkers, "threads re-simulating uploads")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_option("--day-offset-minutes", options.dayOffsetMinutes, "the challenge day is the UTC date shifted by this")
      ->check(CLI::Range(-1440, 1440))
      ->capture_default_str();
  app.add_option("--upload-burst", options.uploadBurst, "uploads an address may make at once")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--uploads-per-minute", options.uploadsPerMinute, "uploads an address may make per minute after its burst")
      ->check(CLI::Range(0.0, 1e9))
      ->capture_default_str();
  app.add_flag("--no-house-runs", noHouseRuns, "do not seed the roads with runs of their reference solutions");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    return 0;
  } catch (const CLI::ParseError& problem) {
    std::string message = problem.what();
    for (char& c : message)
      if (c == '\n') c = ' ';
    return BadArguments(message);
  }
  if (!ReadListen(listen, options.host, options.port)) return BadArguments("--listen must be HOST:PORT, not " + listen);
  options.houseRuns = !noHouseRuns;

  // The game's developer lines (one per verified run) are not the service's log.
  voltrix::Log::SetFile({});
  voltrix::Log::SetStderr(false);

  // Every thread starts with these blocked; the main thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Threads inherit the mask of the thread that creates them, so this has to come before Start; a
  // stop signal delivered to an unblocked thread would end the process at once.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed would otherwise end the process; now the write
  // fails with an error instead.
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  std::unique_ptr<voltrix::server::GameServer> server = voltrix::server::GameServer::Start(options, error);
  if (!server) {
    std::fprintf(stderr, "voltrix-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s\n", server->Url().c_str());
  // Standard output is buffered in full when it is not a terminal, so without the flush a program
  // waiting for this line might not see it.
  std::fflush(stdout);
  int received = 0;
  // A signal that arrived while the server was starting is still pending and is taken here at
  // once.
  sigwait(&stopSignals, &received);
  std::fprintf(stderr, "voltrix-server: stopping (signal %d); answering the requests under way\n", received);
  server->Stop();
  return 0;
}
