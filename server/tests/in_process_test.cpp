// The game serves itself: the server started inside a process whose main thread runs an
// engine of its own, as the game's does, verifying uploads on its worker threads meanwhile.
#include <gtest/gtest.h>
#include <httplib.h>

#include "online/online_wire.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/util/number_text.h"
#include "server/game_server.h"
#include "server/run_verifier.h"
#include "server/server_catalogue.h"
#include "server/tests/server_harness.h"

namespace voltrix::server {
namespace {

TEST(InProcessServer, ServesAndVerifiesBesideTheGamesEngine) {
  const std::filesystem::path folder = testing::MakeTempFolder("inproc");
  ASSERT_FALSE(folder.empty());
  // The run time the game would claim, measured before the game's engine exists (one per thread).
  const Catalogue::Read read = Catalogue::Load({});
  ASSERT_TRUE(read.catalogue);
  const RunVerdict truth = SimulateRun(*read.catalogue, *read.catalogue->FindRoad("Brake Point"), 4, "0,1,4.5,0:2,1,3,3:", 60);
  ASSERT_TRUE(truth.accepted);

  Engine game;
  GameObject* mine = GameObject::Create("PlayersCar");
  const Handle<GameObject> handle(mine);

  ServerOptions options;
  options.database = "sqlite:" + (folder / "runs.db").string();
  options.houseRuns = false;
  options.threads = 2;
  options.verifyWorkers = 2;
  std::string error;
  std::unique_ptr<GameServer> server = GameServer::Start(options, error);
  ASSERT_TRUE(server) << error;
  EXPECT_GT(server->Port(), 0);
  EXPECT_EQ(server->Url(), "http://127.0.0.1:" + std::to_string(server->Port()));

  httplib::Client client("127.0.0.1", server->Port());
  httplib::Params form;
  for (const auto& [field, value] : UploadForm({"Brake Point", "Me", 4, 3, 30.0f, truth.simulatedTime, "0,1,4.5,0:2,1,3,3:"}))
    form.emplace(field, value);
  const auto uploaded = client.Post("/upload", form);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200) << uploaded->body;
  httplib::Params ask;
  for (const auto& [field, value] : OpponentRequestForm("Brake Point", 3)) ask.emplace(field, value);
  const auto opponent = client.Post("/opponent", ask);
  ASSERT_TRUE(opponent);
  EXPECT_EQ(ReadOpponentReply(opponent->body).run.name, "Me");

  // The game's engine and its objects are untouched by the runs verified beside it.
  EXPECT_EQ(&Engine::Get(), &game);
  EXPECT_EQ(handle.Get(), mine);
  server->Stop();
  server.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace voltrix::server
