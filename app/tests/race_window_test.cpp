// Multiplayer races in the game window, played by script against a real voltrix-server on
// loopback started here: a whole race against another player's uploaded run with both cars on
// the screen, the built-in "Free Win" opponent with the first total uploaded and a worse second
// one not, and a reply that cannot be read. Each screen is read back from the game's dumps.
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/window.h"
#include "server/tests/server_harness.h"

namespace voltrix {
namespace {

using nlohmann::json;

// Alice's drive: two thirds of the throttle for 7 s, then the brake. It finishes the road in
// about 8.4 s of running, so her ghost is still on its way when the player sets off.
constexpr const char* kSlowDrive = "0,0.66,7,0:2,1,3,3:";

class RaceWindow : public test::OutsideRun {
 protected:
  void SetUp() override {
    test::OutsideRun::SetUp();
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb";
  }

  void StartServer() {
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--database", "sqlite:" + Path("server.db"), "--content",
                              VOLTRIX_CONTENT_SOURCE, "--no-house-runs"},
                             folder / "server.log"))
        << test::ReadAll(folder / "server.log");
    url = "http://127.0.0.1:" + std::to_string(server.Port());
  }

  /// The player's store before the game starts: their race name.
  void Name(const std::string& name) {
    PreferenceStore prefs(std::filesystem::path(Path("prefs.sqlite")));
    ASSERT_TRUE(prefs.SetString("UserName", name));
  }

  test::Outcome Game(const std::string& script, const std::string& services) {
    std::ofstream(Path("script.txt")) << script;
    return Run(VOLTRIX_GAME_PATH, {"--server", services, "--script", Path("script.txt"), "--prefs",
                                   Path("prefs.sqlite"), "--fps", "20", "--quality", "Low"});
  }

  json Dump(const std::string& name) {
    const std::filesystem::path file = Path((name + ".json").c_str());
    if (!std::filesystem::exists(file)) return nullptr;
    return json::parse(test::ReadAll(file));
  }

  /// The shown text of the named widget in a dump, or "" when it is not shown.
  static std::string Shown(const json& dump, const std::string& name) {
    if (dump.is_null()) return "";
    for (const json& w : dump.at("widgets"))
      if (w.at("name") == name) return w.at("text");
    return "";
  }

  std::string DumpLine(long frame, const std::string& name) {
    return std::to_string(frame) + " dump " + Path((name + ".json").c_str()) + "\n";
  }

  /// Multiplayer, Play, the first pack and the race button, from the main menu. The game runs
  /// at 20 frames a second at most (a rate a loaded machine still keeps), so the count-down's
  /// 6.5 s take 130 frames or fewer.
  static std::string ToRace() {
    return "5 press MultiplayerButton\n15 press RacePlayButton\n30 press PackButton1\n50 press RaceButton\n";
  }

  /// Forward for 6 s, then brake for 2.5 s, composed from frame `from` on (the race has
  /// started by then), and PLAY at frame `play`.
  static std::string Drive(long from, long play) {
    std::string script;
    long f = from;
    for (int i = 0; i < 6; ++i) script += std::to_string(f++) + " press TimeUp\n";
    script += std::to_string(f++) + " press AddButton\n";
    script += std::to_string(f++) + " press TypeBrake\n";
    for (int i = 0; i < 7; ++i) script += std::to_string(f++) + " press TimeDown\n";
    script += std::to_string(f++) + " press AddButton\n";
    return script + std::to_string(play) + " press playButton\n";
  }

  server::testing::ServerProcess server;
  std::string url;
};

TEST_F(RaceWindow, AWholeRaceAgainstAnUploadedRunWithBothCarsOnTheScreen) {
  StartServer();
  const test::Outcome alice =
      Run(VOLTRIX_SIM_PATH, {"race", "--pack", "0", "--road", "First Drive", "--vehicle", "Cruiser", "--program",
                             kSlowDrive, "--write-seconds", "0.5", "--server", url, "--prefs", Path("alice.db"), "--name",
                             "Alice", "--content", VOLTRIX_CONTENT_SOURCE});
  ASSERT_EQ(alice.exitCode, 0) << alice.err << alice.out;
  ASSERT_TRUE(json::parse(alice.out)["uploaded"]) << alice.out;
  const float aliceTotal = json::parse(alice.out)["total"];
  Name("Bob");

  std::string script = ToRace() + DumpLine(75, "versus") + Drive(200, 220);
  for (long f = 230; f <= 420; f += 5) script += DumpLine(f, "run" + std::to_string(f));
  script += "250 shot " + Path("race250.png") + "\n";
  script += DumpLine(560, "result") + "561 shot " + Path("result.png") + "\n";
  const test::Outcome o = Game(script, url);
  ASSERT_EQ(o.exitCode, 0) << o.err;

  const json versus = Dump("versus");
  EXPECT_EQ(Shown(versus, "YouPlateName"), "Bob");
  EXPECT_EQ(Shown(versus, "ThemPlateName"), "Alice");
  // While Bob drives, Alice's ghost is on the screen with her name over it, and the gap to her
  // shows under the clock.
  int together = 0, gaps = 0;
  for (long f = 230; f <= 420; f += 5) {
    const json dump = Dump("run" + std::to_string(f));
    ASSERT_FALSE(dump.is_null()) << f;
    if (dump.at("screen") != "run") continue;
    if (Shown(dump, "OpponentTag") == "Alice") ++together;
    const std::string gap = Shown(dump, "RaceGap");
    if (!gap.empty()) {
      ++gaps;
      EXPECT_NE(gap.find("Alice"), std::string::npos) << gap;
    }
    EXPECT_NE(Shown(dump, "RaceTimerText"), "");
  }
  EXPECT_GE(together, 2);
  EXPECT_GE(gaps, 1);
  EXPECT_TRUE(std::filesystem::exists(Path("race250.png")));

  // The totals decide, whichever way the frame rate made Bob's writing time come out.
  const json result = Dump("result");
  EXPECT_EQ(result.at("screen"), "result");
  EXPECT_EQ(Shown(result, "YourName"), "Bob");
  EXPECT_EQ(Shown(result, "TheirName"), "Alice");
  char aliceTime[32];
  std::snprintf(aliceTime, sizeof aliceTime, "%.2fs", aliceTotal);
  EXPECT_EQ(Shown(result, "TheirTime"), aliceTime);
  const float bobTotal = std::stof(Shown(result, "YourTime"));
  const bool won = bobTotal < aliceTotal;
  EXPECT_EQ(Shown(result, "RaceResultText"), won ? "You Won!" : "You Lost") << bobTotal << " " << aliceTotal;
  EXPECT_EQ(Shown(result, "ResultHeading"), "RACE OVER");
  EXPECT_EQ(Shown(result, "OpponentTag"), "") << "the tag stays with the road, under the result";
  // Bob's first race on the road is his best, won or lost: it goes up.
  EXPECT_NE(o.err.find("Run Upload Complete!"), std::string::npos) << o.err;
  PreferenceStore prefs(std::filesystem::path(Path("prefs.sqlite")));
  EXPECT_EQ(prefs.GetInt("MultiplayerWins"), won ? 1 : 0);
  EXPECT_EQ(prefs.GetInt("MultiplayerLosses"), won ? 0 : 1);
  EXPECT_EQ(prefs.GetInt("Awards"), won ? 1 : 0);
  EXPECT_NEAR(prefs.GetFloat("First DriveMultiplayTime"), bobTotal, 0.006f);
}

TEST_F(RaceWindow, FreeWinUploadsTheFirstTotalAndNotAWorseSecondOne) {
  StartServer();
  Name("Carol");
  // The first race: PLAY at once. The second: the program kept, PLAY much later.
  std::string script = ToRace() + DumpLine(80, "free") + Drive(200, 220) + DumpLine(480, "first") +
                       "485 press ResultRoadsButton\n500 press RaceButton\n780 press playButton\n" +
                       DumpLine(1040, "second");
  const test::Outcome o = Game(script, url);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Shown(Dump("free"), "ThemPlateName"), "Free Win");
  const json first = Dump("first");
  EXPECT_EQ(Shown(first, "RaceResultText"), "You Won!");
  EXPECT_EQ(Shown(first, "TheirTime"), "1000.00s");
  const json second = Dump("second");
  EXPECT_EQ(Shown(second, "RaceResultText"), "You Won!");
  const std::string firstTime = Shown(first, "YourTime"), secondTime = Shown(second, "YourTime");
  // The second PLAY came far later in the race: a worse total, which stays on the device.
  ASSERT_LT(std::stof(firstTime), std::stof(secondTime)) << firstTime << " " << secondTime;
  std::size_t uploads = 0;
  for (std::size_t at = o.err.find("Run Upload Complete!"); at != std::string::npos;
       at = o.err.find("Run Upload Complete!", at + 1))
    ++uploads;
  EXPECT_EQ(uploads, 1u) << o.err;
  PreferenceStore prefs(std::filesystem::path(Path("prefs.sqlite")));
  EXPECT_EQ(prefs.GetInt("MultiplayerWins"), 2);
  EXPECT_NEAR(prefs.GetFloat("First DriveMultiplayTime"), std::stof(firstTime), 0.006f);
}

TEST_F(RaceWindow, AReplyThatCannotBeReadIsToldInTheFindingPanel) {
  httplib::Server broken;
  broken.Post("/opponent", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("Mallory;4;fast;31.25;0,1,3,0:", "text/plain");
  });
  const int port = broken.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { broken.listen_after_bind(); });
  Name("Bob");
  const std::string script = ToRace() + DumpLine(62, "corrupted") + DumpLine(140, "after") + "141 shot " +
                             Path("corrupted.png") + "\n";
  const test::Outcome o = Game(script, "http://127.0.0.1:" + std::to_string(port));
  broken.stop();
  serving.join();
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Shown(Dump("corrupted"), "FindingPlayerText"),
            "Error Finding Player: Download corrupted\nPlease try again later");
  const json after = Dump("after");
  EXPECT_EQ(Shown(after, "FindingPlayerText"), "");
  EXPECT_EQ(after.at("screen"), "roads");
  EXPECT_NE(Shown(after, "RaceButton"), "");
}

TEST_F(RaceWindow, GoingBackDuringTheCountDownCallsTheRaceOff) {
  StartServer();
  Name("Bob");
  // Esc on the versus screen, before its count-down ends: the player is back at the pack
  // choice and stays there; no race starts behind their back.
  const std::string script = ToRace() + DumpLine(75, "versus") + "76 key Escape\n" + DumpLine(90, "back") +
                             DumpLine(250, "later");
  const test::Outcome o = Game(script, url);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Shown(Dump("versus"), "ThemPlateName"), "Free Win");
  const json back = Dump("back"), later = Dump("later");
  ASSERT_FALSE(back.is_null());
  ASSERT_FALSE(later.is_null());
  EXPECT_EQ(back.at("screen"), "packs");
  EXPECT_EQ(Shown(back, "ThemPlateName"), "");
  EXPECT_EQ(later.at("screen"), "packs") << "the count-down went on and opened the race";
  PreferenceStore prefs(std::filesystem::path(Path("prefs.sqlite")));
  EXPECT_EQ(prefs.GetInt("MultiplayerWins") + prefs.GetInt("MultiplayerLosses"), 0);
}

}  // namespace
}  // namespace voltrix
