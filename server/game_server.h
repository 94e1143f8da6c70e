#pragma once
// The game's web services in one object, for the voltrix-server executable and for a game that
// serves itself on loopback:
//
//   POST /daily     (no fields)                       -> "n;id"
//   POST /opponent  road, vehicleType[, userName]     -> "name;vehicle;totalTime;runTime;program" or ""
//   POST /upload    road, userName, vehicle, vehicleType, totalTime, runTime, program -> "ok"
//   GET  /stats?road=NAME                             -> JSON histograms of the road's runs
//   GET  /health                                      -> JSON status
//
// Every upload is re-simulated on a pool of worker threads before it is stored.
#include <functional>
#include <memory>
#include <string>

namespace voltrix::server {

/// How a server is set up.
struct ServerOptions {
  /// Address to listen on; port 0 takes a free one.
  std::string host = "127.0.0.1";
  int port = 0;
  /// "sqlite:FILE" or a "postgresql://..." address.
  std::string database = "sqlite:voltrix-server.db";
  /// The game's content folder; empty for the game's own.
  std::string contentFolder;
  /// Threads answering requests (each serves one connection at a time, so this is also how many
  /// clients are served at once), and threads re-simulating uploads (at least 1 each).
  int threads = 64;
  int verifyWorkers = 2;
  /// The challenge day is the UTC date shifted by this many minutes.
  int dayOffsetMinutes = 0;
  /// Uploads each address may make: a burst, refilled at this rate per minute.
  int uploadBurst = 10;
  double uploadsPerMinute = 6.0;
  /// Seed every road and vehicle class with a run made from the road's reference solution.
  bool houseRuns = true;
  /// Where the server's own lines go (from any of its threads); empty: stderr, after
  /// "voltrix-server: ". A game serving itself sends them to its own log.
  std::function<void(const std::string&)> log;
};

class GameServer {
 public:
  /// Reads the content, opens and migrates the database, makes the house runs that are
  /// missing, binds the address and starts serving. Null with `error` set when any step fails.
  [[nodiscard]] static std::unique_ptr<GameServer> Start(const ServerOptions& options, std::string& error);
  /// Stops serving: no new connections; the requests under way are answered first.
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  /// The port it listens on (the one picked when the options said 0).
  int Port() const;
  /// "http://HOST:PORT".
  std::string Url() const;
  /// Stops as the destructor does; returns when the last request has been answered.
  void Stop();

  struct Impl;

 private:
  explicit GameServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

}  // namespace voltrix::server
