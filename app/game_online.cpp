#include "app/game_online.h"

#include <chrono>
#include <cstdio>

#include "online/online_services.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/util/data_folder.h"
#include "platform/util/log.h"
#include "server/game_server.h"

namespace voltrix::app {

namespace {

// The game serves one player: a few request threads and one verifier are plenty.
constexpr int kOwnServerThreads = 4;
constexpr int kOwnServerVerifiers = 1;

}  // namespace

GameOnline::GameOnline(const OnlineSetup& setup) {
  if (setup.offline) {
    OnlineServices::TurnOff("started with --offline");
    Log::Info("online play is off (--offline)");
    return;
  }
  client = std::make_unique<HttpClient>();
  HttpClient::Install(client.get());
  if (!setup.serverUrl.empty()) {
    OnlineServices::SetReady(setup.serverUrl);
    Log::Info("online play uses the server at " + setup.serverUrl);
    return;
  }
  // The database lives beside the preference store, so a player's runs stay with the player.
  if (std::string why; !CreateFolder(setup.dataFolder, why)) {
    Log::Error("the game's own server has no folder for its database (" + why + "); online play is off");
    OnlineServices::TurnOff("the game's own server has no folder for its database: " + why);
    return;
  }
  server::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  options.database = "sqlite:" + setup.dataFolder.string() + "/voltrix-server.db";
  options.contentFolder = setup.contentFolder;
  options.threads = kOwnServerThreads;
  options.verifyWorkers = kOwnServerVerifiers;
  // The server's lines are the game's developer log, not the player's terminal.
  options.log = [](const std::string& line) { Log::Info("the game's own server: " + line); };
  OnlineServices::SetStarting();
  starting = std::async(std::launch::async, [options] {
    const auto began = std::chrono::steady_clock::now();
    Started started;
    started.server = server::GameServer::Start(options, started.error);
    started.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return started;
  });
}

GameOnline::~GameOnline() {
  // A server still seeding is waited for: its thread must not outlive the content it reads.
  if (starting.valid()) starting.wait();
  starting = {};
  ownServer.reset();
  if (HttpClient::Installed() == client.get()) HttpClient::Install(nullptr);
  client.reset();
}

void GameOnline::AddPump() {
  if (!client) return;
  GameObject* pump = GameObject::Create("HttpPump");
  pump->AddComponent<HttpPump>();
  SceneManager::DontDestroyOnLoad(*pump);
}

void GameOnline::Frame() {
  if (!starting.valid() || starting.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  Started started = starting.get();
  char took[32];
  std::snprintf(took, sizeof took, "%.2f s", started.seconds);
  if (!started.server) {
    // The game plays on: the daily challenge falls back to the device's own, races say why not.
    Log::Error("the game's own server could not start (" + started.error + "); online play is off");
    OnlineServices::TurnOff("the game's own server could not start: " + started.error);
    return;
  }
  ownServer = std::move(started.server);
  OnlineServices::SetReady(ownServer->Url());
  Log::Info("the game's own server listens at " + ownServer->Url() + " (ready after " + took + ")");
}

}  // namespace voltrix::app
