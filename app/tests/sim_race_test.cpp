// voltrix-sim race from the outside, against a real voltrix-server on loopback: the built-in
// opponent when nobody has raced the road, another player's uploaded run after, the upload of a
// personal best only, and the errors a player would see.

#include <chrono>

#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "server/tests/server_harness.h"

namespace voltrix::test {
namespace {

constexpr const char* kFirstDrive = "0,1,5.9,0:2,1,2.5,3:";

class SimRace : public OutsideRun {
 protected:
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--listen",      "127.0.0.1:0",
                                          "--database",    "sqlite:" + Path("server.db"),
                                          "--content",     VOLTRIX_CONTENT_SOURCE,
                                          "--no-house-runs"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.Start(arguments, folder / "server.log")) << ReadAll(folder / "server.log");
    url = "http://127.0.0.1:" + std::to_string(server.Port());
  }

  Outcome Race(const std::string& name, float writeSeconds, const std::string& prefs,
               const std::string& program = kFirstDrive, std::string serverUrl = "") {
    return Run(VOLTRIX_SIM_PATH, {"race", "--pack", "0", "--road", "First Drive", "--vehicle", "Cruiser",
                                  "--program", program, "--write-seconds", std::to_string(writeSeconds),
                                  "--server", serverUrl.empty() ? url : serverUrl, "--prefs", Path(prefs.c_str()),
                                  "--name", name, "--content", VOLTRIX_CONTENT_SOURCE, "--timeout", "3"});
  }

  static nlohmann::json Json(const Outcome& outcome) {
    return nlohmann::json::parse(outcome.out, nullptr, false);
  }

  server::testing::ServerProcess server;
  std::string url;
};

TEST_F(SimRace, NobodyOnTheRoadGivesTheFreeWinAndTheFirstRaceUploads) {
  StartServer();
  const Outcome first = Race("Alice", 20.0f, "alice.db");
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  const nlohmann::json race = Json(first);
  EXPECT_EQ(race["opponent"]["name"], "Free Win");
  EXPECT_EQ(race["opponent"]["totalTime"], 1000);
  EXPECT_TRUE(race["opponent"]["freeWin"]);
  EXPECT_EQ(race["outcome"], "complete");
  const float runTime = race["runTime"];
  EXPECT_NEAR(race["total"].get<float>(), 20.0f + runTime, 1e-3f);
  EXPECT_TRUE(race["won"]);
  EXPECT_TRUE(race["personalBest"]);
  EXPECT_TRUE(race["uploaded"]) << race.dump();
  EXPECT_EQ(race["awardsGained"], 1);
  EXPECT_EQ(race["totals"]["awards"], 1);
  EXPECT_EQ(race["totals"]["wins"], 1);
  // The built-in opponent waits 990 s: it never appears in a race this short.
  EXPECT_FALSE(race["opponent"]["spawned"]);
}

TEST_F(SimRace, TheNextPlayerRacesTheUploadedRunWhichSpawnsAfterItsWritingTime) {
  StartServer();
  const Outcome alice = Race("Alice", 3.0f, "alice.db");
  ASSERT_EQ(alice.exitCode, 0) << alice.err;
  const float aliceTotal = Json(alice)["total"];
  const float aliceRun = Json(alice)["runTime"];

  // Bob writes for longer with the same program: Alice's run is his opponent, and he loses.
  const Outcome bob = Race("Bob", 10.0f, "bob.db");
  ASSERT_EQ(bob.exitCode, 0) << bob.err;
  const nlohmann::json race = Json(bob);
  EXPECT_EQ(race["opponent"]["name"], "Alice");
  EXPECT_NEAR(race["opponent"]["totalTime"].get<float>(), aliceTotal, 1e-3f);
  EXPECT_NEAR(race["opponent"]["runTime"].get<float>(), aliceRun, 1e-3f);
  EXPECT_FALSE(race["won"]);
  EXPECT_EQ(race["awardsGained"], 0);
  EXPECT_EQ(race["totals"]["losses"], 1);
  // Alice wrote for 3 s and Bob for 10: her car was already out when he pressed PLAY, and it
  // had driven her whole run, then stood still, by the time his ended.
  EXPECT_TRUE(race["opponent"]["spawned"]);
  EXPECT_NEAR(race["opponent"]["replayed"].get<float>(), aliceRun, 0.05f);
  EXPECT_TRUE(race["uploaded"]) << "Bob's first race on the road is his best";
}

TEST_F(SimRace, OnlyABetterTotalIsUploaded) {
  StartServer();
  ASSERT_EQ(Race("Alice", 5.0f, "alice.db").exitCode, 0);
  const Outcome slower = Race("Alice", 9.0f, "alice.db");
  ASSERT_EQ(slower.exitCode, 0) << slower.err;
  EXPECT_FALSE(Json(slower)["personalBest"]);
  EXPECT_FALSE(Json(slower)["uploaded"]);
  // Carol writes exactly as long as Alice did: her total is Alice's, which she cannot beat.
  const Outcome carol = Race("Carol", 5.0f, "carol.db");
  ASSERT_EQ(carol.exitCode, 0) << carol.err;
  EXPECT_EQ(Json(carol)["opponent"]["name"], "Alice");
  EXPECT_NEAR(Json(carol)["total"].get<float>(), Json(carol)["opponent"]["totalTime"].get<float>(), 1e-4f);
  EXPECT_FALSE(Json(carol)["won"]);
}

TEST_F(SimRace, ANameWithASemicolonIsRefusedByTheServiceAndThePlayerIsTold) {
  StartServer();
  const Outcome race = Race("Rac;er", 5.0f, "racer.db");
  EXPECT_EQ(race.exitCode, 1) << race.err;
  const std::string error = Json(race)["error"];
  EXPECT_EQ(error.rfind("Error Finding Player: ", 0), 0u) << error;
  EXPECT_NE(error.find("userName"), std::string::npos) << error;
  EXPECT_NE(error.find(";"), std::string::npos) << error;
}

TEST_F(SimRace, AServerThatIsDownOrSilentGivesTheConnectionMessageInTime) {
  // A port nothing listens on, then a listener that never answers.
  StartServer();
  const std::string closed = "http://127.0.0.1:" + std::to_string(server.Port());
  server.Kill();
  const Outcome down = Race("Alice", 5.0f, "alice.db", kFirstDrive, closed);
  EXPECT_EQ(down.exitCode, 1);
  EXPECT_EQ(Json(down)["error"],
            "Error Finding Player:\nPlease check your internet connection\nor try again later");

  // A listener that takes the connection and never answers: the race gives up at its time-out.
  LoopbackPort silent(true);
  ASSERT_TRUE(silent.Ok());
  const auto started = std::chrono::steady_clock::now();
  const Outcome hung = Race("Alice", 5.0f, "alice.db", kFirstDrive, silent.Url());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  silent.Close();
  EXPECT_EQ(hung.exitCode, 1);
  EXPECT_EQ(Json(hung)["error"], Json(down)["error"]);
  EXPECT_GE(seconds, 2.9) << "it waited for the time-out it was given";
  EXPECT_LT(seconds, 30.0);
}

TEST_F(SimRace, BadArgumentsGiveOneLineAndExitCodeTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"race", "--pack", "0", "--road", "0", "--vehicle", "Cruiser", "--program", kFirstDrive,
       "--write-seconds", "5", "--server", "ftp://127.0.0.1:1"},
      {"race", "--pack", "0", "--road", "Nowhere", "--vehicle", "Cruiser", "--program", kFirstDrive,
       "--write-seconds", "5", "--server", "http://127.0.0.1:1"},
      {"race", "--pack", "0", "--road", "0", "--vehicle", "Cruiser", "--program", kFirstDrive,
       "--write-seconds", "-1", "--server", "http://127.0.0.1:1"},
      {"race", "--pack", "0", "--road", "0", "--vehicle", "Cruiser", "--program", kFirstDrive,
       "--server", "http://127.0.0.1:1"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = Run(VOLTRIX_SIM_PATH, args);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_EQ(Lines(outcome.err), 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

}  // namespace
}  // namespace voltrix::test
