#pragma once
// The game's side of online play for one run of the game: the services' address (a server
// given on the command line, or the game's own server on loopback), the one HTTP client, and the
// pump that advances it every frame. The game's own server starts on a thread of its own: seeding
// its house runs takes seconds on a first start, and the first frame must not wait for it. Until
// it listens the services read as starting; if it cannot start, online play is off and the game
// plays on.
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "platform/net/http_client.h"

namespace voltrix {

namespace server {
class GameServer;
}

namespace app {

struct OnlineSetup {
  /// Checked base address of a server to use ("http://host:port"); empty for the game's own.
  std::string serverUrl;
  /// No services, no client: online play is off.
  bool offline = false;
  /// Where the game's own server keeps its database (beside the preference store).
  std::filesystem::path dataFolder;
  /// The content folder the game plays (empty for the shipped one).
  std::string contentFolder;
};

class GameOnline {
 public:
  /// Sets the services' state, installs the client and starts the game's own server if asked for.
  explicit GameOnline(const OnlineSetup& setup);
  /// Waits for a server still starting, then stops it; removes the client.
  ~GameOnline();
  GameOnline(const GameOnline&) = delete;
  GameOnline& operator=(const GameOnline&) = delete;

  /// Puts the client's pump into the persistent scene (once the engine runs).
  void AddPump();
  /// Once per frame on the main thread: takes over the game's own server once it has started.
  void Frame();

 private:
  struct Started {
    std::unique_ptr<server::GameServer> server;
    std::string error;
    double seconds = 0;
  };
  std::unique_ptr<HttpClient> client;
  std::future<Started> starting;
  std::unique_ptr<server::GameServer> ownServer;
};

}  // namespace app
}  // namespace voltrix
