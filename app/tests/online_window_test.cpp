// Online play in the game window against a real voltrix-server on loopback: the service's daily
// road and identifier from the menu to the level screen, the finished challenge, the update
// notice for a road this copy lacks, a server that never answers, an error's ways on (asking
// again, the device's own challenge), --offline, the game serving itself, and the result's place
// among everybody's runs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "content/content_loader.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/window.h"
#include "server/tests/server_harness.h"

namespace voltrix::test {
namespace {

using json = nlohmann::json;

// Before any challenge clock could reach local midnight: the daily screen never reloads.
constexpr const char* kMorning = "2026-03-07 10:00:00";

class OnlineWindow : public OutsideRun {
 protected:
  void SetUp() override {
    OutsideRun::SetUp();
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
    // Enough awards to open the daily challenge.
    PreferenceStore store(Path("prefs.db"));
    ASSERT_TRUE(store.SetInt("Awards", 5));
  }

  void StartServer(std::vector<std::string> extra = {"--no-house-runs"}, const std::string& content = VOLTRIX_CONTENT_SOURCE) {
    std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--database", "sqlite:" + Path("server.db"),
                                          "--content", content};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.Start(arguments, folder / "server.log")) << ReadAll(folder / "server.log");
    url = "http://127.0.0.1:" + std::to_string(server.Port());
  }

  /// The server's daily reply, split: road index and identifier.
  std::pair<int, std::string> Daily() {
    httplib::Client client = server.Client();
    const httplib::Result reply = client.Post("/daily", "", "application/x-www-form-urlencoded");
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply) return {-1, ""};
    const std::string& body = reply->body;
    return {std::stoi(body.substr(0, body.find(';'))), body.substr(body.find(';') + 1)};
  }

  /// The game with `script`, on this test's store, at a steady 60 frames a second.
  Outcome Game(const std::string& script, std::vector<std::string> args) {
    std::ofstream(Path("script.txt")) << script;
    args.insert(args.end(), {"--prefs", Path("prefs.db"), "--script", Path("script.txt"), "--fps", "60", "--quality",
                             "Low", "--now", kMorning});
    return Run(VOLTRIX_GAME_PATH, args);
  }

  std::string DumpLine(long frame, const std::string& name) {
    return std::to_string(frame) + " dump " + Path((name + ".json").c_str()) + "\n";
  }
  json Dump(const std::string& name) {
    return json::parse(ReadAll(folder / (name + ".json")), nullptr, false);
  }
  /// The text of the shown widget `name`, or nothing when it is not shown.
  static std::optional<std::string> Shown(const json& dump, const std::string& name) {
    if (!dump.is_object()) return std::nullopt;
    for (const json& w : dump.at("widgets"))
      if (w.at("name") == name) return w.at("text").get<std::string>();
    return std::nullopt;
  }
  static bool Says(const json& dump, const std::string& part) {
    if (!dump.is_object()) return false;
    for (const json& w : dump.at("widgets"))
      if (w.at("text").get<std::string>().find(part) != std::string::npos) return true;
    return false;
  }

  /// The road and pack names of global road index `index` in the shipped content.
  static std::pair<std::string, std::string> RoadNamed(int index) {
    const GameContentRead read = LoadGameContent(VOLTRIX_CONTENT_SOURCE);
    EXPECT_TRUE(read.content) << read.error;
    if (!read.content) return {};
    for (const PackContent& pack : read.content->packs) {
      if (index < static_cast<int>(pack.roads.size())) return {pack.roads[static_cast<std::size_t>(index)].name, pack.packName};
      index -= static_cast<int>(pack.roads.size());
    }
    return {};
  }

  server::testing::ServerProcess server;
  std::string url;
};

TEST_F(OnlineWindow, TheServicesRoadAndIdentifierFromTheMenuToTheLevelScreen) {
  StartServer();
  const auto [index, id] = Daily();
  const auto [road, pack] = RoadNamed(index);
  ASSERT_FALSE(road.empty()) << "the server names a road of the shipped content: " << index;
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(60, "daily") + "61 press DailyOnlinePlayButton\n" +
                             DumpLine(63, "ready") + DumpLine(330, "level"),
                         {"--server", url});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json daily = Dump("daily");
  EXPECT_EQ(daily.at("screen"), "daily");
  EXPECT_EQ(Shown(daily, "DailyOnlineRoad"), road);
  EXPECT_EQ(Shown(daily, "DailyOnlinePack"), pack);
  EXPECT_TRUE(Shown(daily, "DailyOnlinePlayButton"));
  EXPECT_FALSE(Shown(daily, "DailyOnlineMessageText")) << "no message once the road is known";
  EXPECT_FALSE(Shown(daily, "DailyPlayButton")) << "not the device's own challenge";
  EXPECT_FALSE(Shown(daily, "DailyOnlineOfflineButton")) << "no way around a road that came";
  EXPECT_FALSE(Shown(daily, "DailyOnlineRetryButton"));
  // Three frames into the count-down's first second: a frame lasts at most a quarter of a
  // second, so however slow the machine, "Ready" still shows.
  EXPECT_EQ(Shown(Dump("ready"), "DailyOnlineReady"), "Ready");
  // The count-down hands over to the level screen on the service's road, against the clock.
  const json level = Dump("level");
  EXPECT_EQ(level.at("screen"), "level");
  const std::string title = Shown(level, "RoadTitle").value_or("");
  EXPECT_EQ(title.substr(title.size() - std::min(title.size(), road.size())), road) << title;
  EXPECT_TRUE(Shown(level, "ChallengeTimerText"));
  PreferenceStore store(Path("prefs.db"));
  EXPECT_EQ(store.GetString("LastPlayedChallenge"), id) << "the service's identifier, as received";
}

TEST_F(OnlineWindow, TheFinishedChallengeShowsItsStoredResultInsteadOfPlay) {
  StartServer();
  const auto [index, id] = Daily();
  {
    PreferenceStore store(Path("prefs.db"));
    ASSERT_TRUE(store.SetString("LastCompletedChallenge", id));
    ASSERT_TRUE(store.SetString("ChallengeTime", "41.25s"));
    ASSERT_TRUE(store.SetString("ChallengeCommands", "4"));
  }
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(60, "daily"), {"--server", url});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json daily = Dump("daily");
  EXPECT_EQ(Shown(daily, "DailyOnlineRoad"), RoadNamed(index).first);
  EXPECT_TRUE(Says(daily, "Daily Challenge Complete!"));
  EXPECT_EQ(Shown(daily, "DailyOnlineCompleteTime"), "41.25s");
  EXPECT_EQ(Shown(daily, "DailyOnlineCompleteCommands"), "4");
  EXPECT_FALSE(Shown(daily, "DailyOnlinePlayButton"));
}

TEST_F(OnlineWindow, ARoadPastThisCopysCatalogueShowsTheUpdateNoticeAndOffersTheDevicesOwn) {
  // This copy of the game has only the first pack; the server knows all four. A day whose road
  // lies beyond the first pack is found by shifting the server's day.
  const std::filesystem::path small = folder / "small-content";
  std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, small, std::filesystem::copy_options::recursive);
  int firstPackRoads = 0;
  for (const auto& entry : std::filesystem::directory_iterator(small / "packs")) {
    if (entry.path().filename().string().rfind("01_", 0) == 0) {
      const json pack = json::parse(ReadAll(entry.path()), nullptr, false);
      ASSERT_TRUE(pack.contains("roads")) << entry.path();
      firstPackRoads = static_cast<int>(pack.at("roads").size());
    } else {
      std::filesystem::remove(entry.path());
    }
  }
  ASSERT_GT(firstPackRoads, 0);
  int index = -1;
  for (const int offset : {0, 1440, -1440}) {
    StartServer({"--no-house-runs", "--day-offset-minutes", std::to_string(offset)});
    index = Daily().first;
    if (index >= firstPackRoads) break;
    server.Kill();
  }
  if (index < firstPackRoads) GTEST_SKIP() << "three days in a row draw a road of the first pack";
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(60, "daily") + "61 press DailyOnlineOfflineButton\n" +
                             DumpLine(70, "offline"),
                         {"--server", url, "--content", small.string()});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json daily = Dump("daily");
  EXPECT_EQ(Shown(daily, "DailyOnlineMessageText"),
            "Please update your game to the latest version to compete in the daily challenge.");
  // No Play that would wait for a road this copy cannot drive, no Retry that would bring it
  // again: the way on is the device's own challenge.
  EXPECT_FALSE(Shown(daily, "DailyOnlinePlayButton"));
  EXPECT_FALSE(Shown(daily, "DailyOnlineRetryButton"));
  EXPECT_EQ(Shown(daily, "DailyOnlineOfflineButton"), "Play Offline");
  const json offline = Dump("offline");
  EXPECT_EQ(offline.at("screen"), "daily");
  EXPECT_TRUE(Shown(offline, "DailyPlayButton"));
  EXPECT_FALSE(Shown(offline, "DailyOnlineMessageText"));
}

TEST_F(OnlineWindow, AServerThatNeverAnswersGivesTheErrorInTimeWhileFramesGoOn) {
  // A listener that takes the connection and never answers.
  LoopbackPort silent(true);
  ASSERT_TRUE(silent.Ok());
  const auto started = std::chrono::steady_clock::now();
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(120, "waiting") + DumpLine(760, "error"),
                         {"--server", silent.Url()});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  silent.Close();
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json waiting = Dump("waiting"), error = Dump("error");
  EXPECT_EQ(Shown(waiting, "DailyOnlineMessageText"), "Getting Challenge...");
  EXPECT_FALSE(Shown(waiting, "DailyOnlineOfflineButton")) << "not while the request is under way";
  EXPECT_FALSE(Shown(waiting, "DailyOnlineRetryButton"));
  EXPECT_EQ(Shown(error, "DailyOnlineMessageText"), "Error Getting Info:\nthe server did not answer in time");
  EXPECT_TRUE(Shown(error, "DailyOnlineOfflineButton"));
  // The count-down to midnight adds up each frame's time, at most a quarter of a second a frame,
  // so a frame that waited for the network would leave it behind the real time between the two
  // dumps. It kept up: the ten-second wait passed frame by frame.
  const auto left = [](const json& dump) {
    const std::string text = Shown(dump, "DailyOnlineTimeLeft").value_or("");
    int h = 0, m = 0, s = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "Next challenge in %d:%d:%d", &h, &m, &s), 3) << text;
    return h * 3600 + m * 60 + s;
  };
  const double between = std::chrono::duration<double>(std::filesystem::last_write_time(folder / "error.json") -
                                                       std::filesystem::last_write_time(folder / "waiting.json"))
                             .count();
  const int counted = left(waiting) - left(error);
  EXPECT_GE(between, 10.0) << "the request's time-out lies between the dumps";
  EXPECT_LT(between - counted, 2.5) << "real time " << between << " s, counted by the frames " << counted << " s";
  EXPECT_LT(seconds, 120.0);
}

TEST_F(OnlineWindow, AnUnreachableServiceOffersTheDevicesOwnChallengeAndItStaysChosenUntilThePlayerLeaves) {
  // A port just freed: the connection is refused at once.
  const LoopbackPort gone(false);
  ASSERT_TRUE(gone.Ok());
  // Esc from the device's own challenge, then once more the whole way: 7 March draws the first
  // road, which forward, forward, brake finishes in its zone; from the result back to the daily
  // screen, then its Back button.
  const std::string script = "20 press DailyButton\n" + DumpLine(60, "error") + "61 press DailyOnlineOfflineButton\n" +
                             DumpLine(70, "offline") + "71 key Escape\n" + DumpLine(80, "menu") +
                             "81 press DailyButton\n" + DumpLine(120, "again") + "121 press DailyOnlineOfflineButton\n" +
                             "130 press DailyPlayButton\n" + DumpLine(132, "ready") + DumpLine(430, "level") +
                             "431 press AddButton\n435 press AddButton\n440 press TypeBrake\n445 press AddButton\n"
                             "450 press playButton\n" + DumpLine(1150, "result") + "1151 press ChallengeDailyButton\n" +
                             DumpLine(1170, "back") + "1171 press DailyBackButton\n" + DumpLine(1180, "menu-after") +
                             "1181 press DailyButton\n" + DumpLine(1220, "online-again");
  const Outcome o = Game(script, {"--server", gone.Url()});
  ASSERT_EQ(o.exitCode, 0) << o.err;

  for (const char* name : {"error", "again", "online-again"}) {
    SCOPED_TRACE(name);
    const json error = Dump(name);
    EXPECT_EQ(error.at("screen"), "daily");
    EXPECT_EQ(Shown(error, "DailyOnlineMessageText").value_or("").rfind("Error Getting Info:\n", 0), 0u);
    EXPECT_EQ(Shown(error, "DailyOnlineOfflineButton"), "Play Offline");
    EXPECT_EQ(Shown(error, "DailyOnlineRetryButton"), "Retry");
    EXPECT_FALSE(Shown(error, "DailyOnlinePlayButton")) << "no road to play";
  }
  const json offline = Dump("offline");
  EXPECT_EQ(offline.at("screen"), "daily");
  EXPECT_EQ(Shown(offline, "DailyRoad"), "First Drive");
  EXPECT_TRUE(Shown(offline, "DailyPlayButton"));
  EXPECT_FALSE(Shown(offline, "DailyOnlineTitle"));
  EXPECT_EQ(Dump("menu").at("screen"), "main-menu") << "Esc leads back to the menu";
  EXPECT_EQ(Shown(Dump("ready"), "DailyReady"), "Ready");
  const json level = Dump("level");
  EXPECT_EQ(level.at("screen"), "level");
  EXPECT_TRUE(Shown(level, "ChallengeTimerText")) << "the challenge's clock is up";
  EXPECT_TRUE(Says(Dump("result"), "CHALLENGE COMPLETE"));
  // Back from the result the device's own challenge shows its result: no second trip through
  // the error.
  const json back = Dump("back");
  EXPECT_EQ(back.at("screen"), "daily");
  EXPECT_FALSE(Shown(back, "DailyOnlineTitle"));
  EXPECT_TRUE(Says(back, "Daily Challenge Complete!"));
  EXPECT_EQ(Shown(back, "DailyCompleteCommands"), "3");
  EXPECT_EQ(Dump("menu-after").at("screen"), "main-menu");
  PreferenceStore store(Path("prefs.db"));
  EXPECT_EQ(store.GetString("LastCompletedChallenge"), "7:3") << "the device's own day";
}

TEST_F(OnlineWindow, RetryAfterAnErrorReplyAsksAgainAndTheRoadThatComesCanBePlayed) {
  // The service answers its first request with an error, the next with the day's road.
  constexpr int kRoad = 2;
  const std::string road = RoadNamed(kRoad).first;
  ASSERT_FALSE(road.empty());
  std::atomic<int> asked{0};
  httplib::Server service;
  service.Post("/daily", [&](const httplib::Request&, httplib::Response& reply) {
    if (asked++ == 0) {
      reply.status = 503;
      return;
    }
    reply.set_content(std::to_string(kRoad) + ";7:1", "text/plain");
  });
  const int port = service.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { service.listen_after_bind(); });
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(60, "error") + "61 press DailyOnlineRetryButton\n" +
                             DumpLine(100, "road") + "101 press DailyOnlinePlayButton\n" + DumpLine(103, "ready"),
                         {"--server", "http://127.0.0.1:" + std::to_string(port)});
  service.stop();
  serving.join();
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json error = Dump("error");
  EXPECT_EQ(Shown(error, "DailyOnlineMessageText"),
            "Error Getting Info:\nthe server answered with HTTP status 503");
  EXPECT_TRUE(Shown(error, "DailyOnlineRetryButton"));
  const json answered = Dump("road");
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(Shown(answered, "DailyOnlineRoad"), road);
  EXPECT_FALSE(Shown(answered, "DailyOnlineMessageText"));
  EXPECT_FALSE(Shown(answered, "DailyOnlineRetryButton"));
  EXPECT_FALSE(Shown(answered, "DailyOnlineOfflineButton"));
  EXPECT_TRUE(Shown(answered, "DailyOnlinePlayButton")) << "play is back with the road";
  EXPECT_EQ(Shown(Dump("ready"), "DailyOnlineReady"), "Ready");
}

TEST_F(OnlineWindow, OfflineTheMenuSaysSoAndTheDailyChallengeIsTheDevicesOwn) {
  const Outcome o =
      Game(DumpLine(20, "menu") + "21 press DailyButton\n" + DumpLine(60, "daily"), {"--offline"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json menu = Dump("menu");
  EXPECT_EQ(Shown(menu, "MultiplayerOffText"), "Online play is off.");
  for (const json& w : menu.at("widgets")) {
    if (w.at("name") == "MultiplayerButton") {
      EXPECT_FALSE(w.at("interactable").get<bool>());
    }
  }
  const json daily = Dump("daily");
  EXPECT_EQ(daily.at("screen"), "daily");
  // 7 March draws the first road on the device.
  EXPECT_EQ(Shown(daily, "DailyRoad"), "First Drive");
  EXPECT_TRUE(Shown(daily, "DailyPlayButton"));
  EXPECT_FALSE(Shown(daily, "DailyOnlineTitle"));
  EXPECT_FALSE(std::filesystem::exists(folder / "voltrix-server.db")) << "no server, no database";
  EXPECT_EQ(o.err.find("listens"), std::string::npos);
}

TEST_F(OnlineWindow, WithoutFlagsTheGameServesItselfWithItsDatabaseBesideTheStore) {
  gameServesItself = true;
  // House runs are made once per database. The server executable makes them here, on the
  // database the game is to find beside its store, so that how soon the game's own server is
  // ready does not hang on how fast this build simulates (a sanitizer build is many times slower).
  {
    server::testing::ServerProcess seeder;
    ASSERT_TRUE(seeder.Start({"--listen", "127.0.0.1:0", "--database", "sqlite:" + (folder / "voltrix-server.db").string(),
                              "--content", VOLTRIX_CONTENT_SOURCE},
                             folder / "seeder.log", 900))
        << ReadAll(folder / "seeder.log");
    seeder.Terminate();
  }
  // The daily screen waits for the game's own server, then asks it.
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(24, "starting") + DumpLine(1500, "daily"), {});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "voltrix-server.db")) << o.err;
  EXPECT_NE(o.err.find("the game's own server listens at http://127.0.0.1:"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("voltrix-server:"), std::string::npos) << "its lines go through the game's log";
  const json starting = Dump("starting");
  EXPECT_TRUE(Shown(starting, "DailyOnlineTitle")) << "online play is on while the server starts";
  const json daily = Dump("daily");
  EXPECT_FALSE(Shown(daily, "DailyOnlineMessageText")) << *Shown(daily, "DailyOnlineMessageText");
  ASSERT_TRUE(Shown(daily, "DailyOnlineRoad"));
  EXPECT_FALSE(Shown(daily, "DailyOnlineRoad")->empty());
  PreferenceStore store(Path("prefs.db"));
  EXPECT_NE(store.GetString("LastPlayedChallenge"), "") << "the identifier came from the game's own server";
}

TEST_F(OnlineWindow, AServerOfItsOwnThatCannotStartLeavesTheGamePlayingOffline) {
  gameServesItself = true;
  // A folder where the database file belongs: the server cannot open it.
  std::filesystem::create_directory(folder / "voltrix-server.db");
  const Outcome o = Game("20 press DailyButton\n" + DumpLine(240, "daily") + "241 key Escape\n" + DumpLine(260, "menu"), {});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.err.find("the game's own server could not start"), std::string::npos) << o.err;
  // The daily challenge is the device's own, and the menu says online play is off.
  const json daily = Dump("daily");
  EXPECT_EQ(Shown(daily, "DailyRoad"), "First Drive");
  EXPECT_FALSE(Shown(daily, "DailyOnlineTitle"));
  EXPECT_EQ(Shown(Dump("menu"), "MultiplayerOffText"), "Online play is off.");
}

TEST_F(OnlineWindow, TheResultShowsWhereTheRunFallsAmongEverybodysRuns) {
  // The house runs are everybody's runs here: the reference solution of each road.
  StartServer({});
  const std::string play = "10 press Play\n12 press PackButton1\n14 press Play this road\n60 press AddButton\n"
                           "64 press AddButton\n68 press TypeBrake\n72 press AddButton\n76 press playButton\n";
  const Outcome o = Game(play + "700 shot " + Path("result.png") + "\n" + DumpLine(701, "result"), {"--server", url});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const json result = Dump("result");
  ASSERT_EQ(result.at("screen"), "result");
  httplib::Client client = server.Client();
  const httplib::Result stats = client.Get("/stats?road=First%20Drive");
  ASSERT_TRUE(stats && stats->status == 200);
  const int runs = json::parse(stats->body).at("runs");
  ASSERT_GT(runs, 0);
  const std::string count = std::to_string(runs) + (runs == 1 ? " run" : " runs");
  EXPECT_EQ(Shown(result, "StatsTimeCaption"), "Run time, " + count);
  EXPECT_EQ(Shown(result, "StatsCommandsCaption"), "Commands, " + count);
  // The player's own numbers, each with its bar marked.
  const std::optional<std::string> time = Shown(result, "ResultTime");
  ASSERT_TRUE(time);
  EXPECT_EQ(Shown(result, "StatsTimeRank")->rfind("Yours " + *time + ", faster than ", 0), 0u);
  EXPECT_EQ(Shown(result, "StatsCommandsRank")->rfind("Yours 3, fewer than ", 0), 0u);
  EXPECT_EQ(Shown(result, "StatsTimeYou"), "You");
  EXPECT_EQ(Shown(result, "StatsCommandsYou"), "You");

  // With nobody answering the panel is left out, and the result is as ever.
  const Outcome quiet = Game(play + DumpLine(701, "quiet"), {"--server", "http://127.0.0.1:9"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  const json without = Dump("quiet");
  EXPECT_EQ(without.at("screen"), "result");
  EXPECT_FALSE(Shown(without, "ResultStatsTitle"));
  EXPECT_EQ(Shown(without, "ResultTime"), time);
}

}  // namespace
}  // namespace voltrix::test
