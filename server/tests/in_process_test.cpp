// The game serves itself: the server started inside a process whose main thread runs an
// engine of its own, as the game's does, verifying uploads on its worker threads meanwhile.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include "online/online_wire.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/util/number_text.h"
#include "server/game_server.h"
#include "server/run_store.h"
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

// A database from before house runs were derived for every class recorded the classes that
// cannot drive a road's reference solution as made without a run; they are seeded now.
TEST(InProcessServer, SeedsTheClassesAnEarlierSchemaLeftWithoutAHouseRun) {
  const std::filesystem::path folder = testing::MakeTempFolder("seed");
  ASSERT_FALSE(folder.empty());
  const std::string file = (folder / "runs.db").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);" +
                            Migrations(false).front() +
                            "INSERT INTO house_runs_made VALUES ('First Drive', 5);"
                            "INSERT INTO house_runs_made VALUES ('First Drive', 3);"
                            "INSERT INTO runs (road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands, house)"
                            " VALUES ('First Drive', 'House', 4, 3, 128.5, 8.5, '0,1,5.9,0:2,1,2.5,3:', 2, 1);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  ServerOptions options;
  options.database = "sqlite:" + file;
  options.threads = 2;
  options.verifyWorkers = 4;
  std::string error;
  std::unique_ptr<GameServer> server = GameServer::Start(options, error);
  ASSERT_TRUE(server) << error;
  httplib::Client client("127.0.0.1", server->Port());
  const auto ask = [&](int type) {
    httplib::Params form;
    for (const auto& [field, value] : OpponentRequestForm("First Drive", type)) form.emplace(field, value);
    const auto reply = client.Post("/opponent", form);
    return reply ? ReadOpponentReply(reply->body) : OpponentReply{};
  };
  const OpponentReply super = ask(5);
  ASSERT_TRUE(super.run.name == "House") << "the super class has its house run now";
  EXPECT_EQ(super.run.vehicle, 7);
  EXPECT_NE(super.run.program, "0,1,5.9,0:2,1,2.5,3:") << "derived for the class, not the reference";
  // The house run that was there stays as it was, and no second one is made.
  const OpponentReply sedan = ask(3);
  EXPECT_EQ(sedan.run.name, "House");
  EXPECT_EQ(sedan.run.totalTime, 128.5f);
  server.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace voltrix::server
