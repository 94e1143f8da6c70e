// The game's screens from the outside, in a real window: a scripted tour from the main menu
// through a road and back to Quit, each screen read back from its dump; a script line that
// cannot be carried out; and every screen's layout at the window sizes players use.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/image.h"
#include "platform/render/window.h"

namespace voltrix {
namespace {

using nlohmann::json;

class GameScreens : public test::OutsideRun {
 protected:
  void SetUp() override {
    test::OutsideRun::SetUp();
    if (!Window::DisplayAvailable())
      GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  }

  test::Outcome Game(const std::string& script, std::vector<std::string> args = {}) {
    std::ofstream(Path("script.txt")) << script;
    // Online play on, so the menu's Multiplayer entry opens; nothing answers at that port.
    args.insert(args.end(), {"--script", Path("script.txt"), "--prefs", Path("prefs.sqlite"), "--fps", "120",
                             "--quality", "Low", "--server", "http://127.0.0.1:9"});
    return Run(VOLTRIX_GAME_PATH, args);
  }

  /// A dump the game wrote, or null when there is none.
  json Dump(const std::string& name) {
    const std::filesystem::path file = Path(name.c_str());
    if (!std::filesystem::exists(file)) return nullptr;
    return json::parse(test::ReadAll(file));
  }

  /// The named widget of a dump, or null.
  static const json* Widget(const json& dump, const std::string& name) {
    for (const json& w : dump.at("widgets"))
      if (w.at("name") == name) return &w;
    return nullptr;
  }

  /// "<frame> dump <file>" for each screen name, the dumps named after the screens.
  std::string DumpLine(long frame, const std::string& name) {
    return std::to_string(frame) + " dump " + Path((name + ".json").c_str()) + "\n";
  }
};

TEST_F(GameScreens, ScriptedTourFromTheMainMenuThroughARoadAndBackToQuit) {
  // Forward for 6 s, then brake for 2.5 s, composed with the editor's buttons; the run at
  // four times the speed.
  std::string script = DumpLine(5, "1-menu") + "6 press Play\n" + DumpLine(10, "2-packs") +
                       "11 press PackButton1\n" + DumpLine(20, "3-roads") + "21 press Play this road\n" +
                       DumpLine(30, "4-level");
  long frame = 31;
  for (int i = 0; i < 6; ++i) script += std::to_string(frame++) + " press TimeUp\n";
  script += std::to_string(frame++) + " press Add\n";
  script += std::to_string(frame++) + " press TypeBrake\n";
  for (int i = 0; i < 7; ++i) script += std::to_string(frame++) + " press TimeDown\n";
  script += std::to_string(frame++) + " press Add\n";
  script += std::to_string(frame++) + " press playButton\n";
  script += DumpLine(120, "5-run");
  for (int i = 0; i < 3; ++i) script += std::to_string(121 + i) + " press SpeedUp\n";
  // At least 1/120 s of real time a frame, four times over: the run is long over.
  script += DumpLine(700, "6-result") + "701 key Escape\n" + DumpLine(730, "7-level") + "731 key Escape\n" +
            DumpLine(780, "8-menu") + "781 press QuitButton\n" + DumpLine(900, "9-after-quit");
  const test::Outcome o = Game(script);
  ASSERT_EQ(o.exitCode, 0) << o.err;

  struct Step {
    const char* dump;
    const char* screen;
    std::vector<const char*> interactable;
  };
  const Step steps[] = {
      {"1-menu", "main-menu", {"MainPlayButton", "MultiplayerButton", "VehiclesButton", "OptionsButton", "QuitButton"}},
      {"2-packs", "packs", {"PackButton1", "BackToRoads"}},
      {"3-roads", "roads", {"PlayRoadButton", "PacksButton", "NextRoad", "PreviousRoad"}},
      {"4-level", "level", {"playButton", "AddButton", "TypeForward", "RoadsButton"}},
      {"5-run", "run", {"stopSimulationButton", "TimeScaleSlider", "SpeedUp", "PauseButton", "FastForwardButton"}},
      {"6-result", "result", {"tryAgainButton", "ResultRoadsButton", "nextButton"}},
      {"7-level", "level", {"playButton"}},
      {"8-menu", "main-menu", {"MainPlayButton", "QuitButton"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dump);
    const json dump = Dump(std::string(s.dump) + ".json");
    ASSERT_FALSE(dump.is_null());
    EXPECT_EQ(dump.at("screen"), s.screen);
    for (const char* name : s.interactable) {
      const json* w = Widget(dump, name);
      ASSERT_TRUE(w) << name;
      EXPECT_TRUE(w->at("interactable").get<bool>()) << name;
      const std::vector<int> rect = w->at("rect").get<std::vector<int>>();
      ASSERT_EQ(rect.size(), 4u);
      EXPECT_GT(rect[2], 0);
      EXPECT_GT(rect[3], 0);
    }
  }
  // What the screens say: the road chosen, the program composed, the run's verdict.
  EXPECT_EQ(Widget(Dump("3-roads.json"), "LevelTitle")->at("text"), "First Drive");
  EXPECT_EQ(Widget(Dump("4-level.json"), "CommandCount")->at("text"), "0 commands");
  EXPECT_EQ(Widget(Dump("7-level.json"), "CommandCount")->at("text"), "2 commands");
  EXPECT_EQ(Widget(Dump("6-result.json"), "ResultHeading")->at("text"), "ROAD COMPLETE");
  EXPECT_EQ(Widget(Dump("6-result.json"), "ResultCommands")->at("text"), "2");
  // The menu's buttons are gone from the level screen, and the editor from the menu.
  EXPECT_FALSE(Widget(Dump("4-level.json"), "MainPlayButton"));
  EXPECT_FALSE(Widget(Dump("8-menu.json"), "playButton"));
  // Quit ended the game: the later dump was never written.
  EXPECT_TRUE(Dump("9-after-quit.json").is_null());
}

TEST_F(GameScreens, ScriptLineThatCannotBeCarriedOutEndsTheGameNamingIt) {
  struct Case {
    std::string script;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"3 press NoSuchButton\n20 dump " + Path("late.json") + "\n", {"line 1", "NoSuchButton", "main-menu"}},
      // The editor's play control is not on the main menu.
      {"2 dump " + Path("ok.json") + "\n3 press playButton\n", {"line 2", "playButton"}},
      {"3 dump " + Path("no/such/folder/screen.json") + "\n", {"no/such/folder/screen.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const test::Outcome o = Game(c.script);
    EXPECT_EQ(o.exitCode, 1);
    // One line says what went wrong (the display may add warnings of its own before it, and the
    // developer log its info lines).
    std::vector<std::string> lines;
    std::istringstream in(o.err);
    for (std::string line; std::getline(in, line);)
      if (line.find("warning:") == std::string::npos && line.rfind("Info: ", 0) != 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << o.err;
    EXPECT_EQ(lines[0].rfind("voltrix: ", 0), 0u) << o.err;
    for (const std::string& part : c.says) EXPECT_NE(lines[0].find(part), std::string::npos) << o.err;
  }
  // The game stopped at the line: nothing after it ran.
  EXPECT_FALSE(std::filesystem::exists(Path("late.json")));
  EXPECT_TRUE(std::filesystem::exists(Path("ok.json")));
}

// One window size a test, each a game of its own.
struct WindowSize {
  int width;
  int height;
};

class GameScreensAtSize : public GameScreens, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(GameScreensAtSize, EveryScreenKeepsItsWidgetsInsideTheWindowAndApart) {
  // Every screen in one script: the hosts (Esc leads back from each), the question, the menus,
  // the level, a run and its result, and the daily challenge with the service's error.
  {
    // Enough awards to open the daily challenge.
    PreferenceStore store(Path("prefs.sqlite"));
    ASSERT_TRUE(store.SetInt("Awards", 3));
  }
  std::string script = DumpLine(4, "main-menu") + "5 press Options\n" + DumpLine(8, "options") +
                       "9 key Escape\n11 press Vehicles\n" + DumpLine(14, "vehicles") +
                       "15 key Escape\n17 press Multiplayer\n" + DumpLine(20, "versus") +
                       "21 key Escape\n23 key Escape\n" + DumpLine(26, "message") +
                       "27 press Cancel\n29 press Play\n" + DumpLine(32, "packs") + "33 press PackButton1\n" +
                       DumpLine(36, "roads") + "37 press PlayRoadButton\n" + DumpLine(40, "level");
  long frame = 41;
  for (int i = 0; i < 6; ++i) script += std::to_string(frame++) + " press TimeUp\n";
  script += std::to_string(frame++) + " press Add\n";
  script += std::to_string(frame++) + " press TypeBrake\n";
  for (int i = 0; i < 7; ++i) script += std::to_string(frame++) + " press TimeDown\n";
  script += std::to_string(frame++) + " press Add\n";
  script += std::to_string(frame++) + " press playButton\n";
  script += DumpLine(120, "run");
  for (int i = 0; i < 3; ++i) script += std::to_string(121 + i) + " press SpeedUp\n";
  script += DumpLine(700, "result") + "701 key Escape\n731 key Escape\n781 press DailyButton\n" + DumpLine(840, "daily");
  {
    const WindowSize size = GetParam();
    const test::Outcome o =
        Game(script, {"--width", std::to_string(size.width), "--height", std::to_string(size.height)});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    for (const char* screen :
         {"main-menu", "options", "vehicles", "versus", "message", "packs", "roads", "level", "run", "result", "daily"}) {
      SCOPED_TRACE(screen);
      const json dump = Dump(std::string(screen) + ".json");
      ASSERT_FALSE(dump.is_null());
      EXPECT_EQ(dump.at("screen"), screen);
      std::vector<std::pair<std::string, std::vector<int>>> buttons;
      for (const json& w : dump.at("widgets")) {
        const std::vector<int> r = w.at("rect").get<std::vector<int>>();
        const std::string name = w.at("name");
        // Nothing cut off by the window's edges.
        EXPECT_GE(r[0], -1) << name;
        EXPECT_GE(r[1], -1) << name;
        EXPECT_LE(r[0] + r[2], size.width + 1) << name;
        EXPECT_LE(r[1] + r[3], size.height + 1) << name;
        // Big enough to read and to hit: a 16-unit label is at least 9 pixels on any screen.
        if (w.at("interactable").get<bool>()) {
          EXPECT_GE(std::min(r[2], r[3]), 12) << name;
          buttons.push_back({name, r});
        }
      }
      EXPECT_FALSE(buttons.empty());
      // No control lies over another.
      for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
          const std::vector<int>& a = buttons[i].second;
          const std::vector<int>& b = buttons[j].second;
          const int overlapX = std::min(a[0] + a[2], b[0] + b[2]) - std::max(a[0], b[0]);
          const int overlapY = std::min(a[1] + a[3], b[1] + b[3]) - std::max(a[1], b[1]);
          EXPECT_FALSE(overlapX > 1 && overlapY > 1) << buttons[i].first << " over " << buttons[j].first;
        }
    }
    // The daily screen was laid out with the error's buttons up.
    const json daily = Dump("daily.json");
    ASSERT_FALSE(daily.is_null());
    EXPECT_TRUE(Widget(daily, "DailyOnlineRetryButton"));
    EXPECT_TRUE(Widget(daily, "DailyOnlineOfflineButton"));
  }
}

// From the smallest window the game is made for to an ultra-wide one and a portrait one.
INSTANTIATE_TEST_SUITE_P(Sizes, GameScreensAtSize,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{800, 600}, WindowSize{2560, 1080},
                                           WindowSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(GameScreens, F11SwitchesToTheFullScreenAndBackToTheWindowAsItWas) {
  const std::string script = "3 key F11\n12 shot " + Path("full.png") + "\n12 dump " + Path("full.json") +
                             "\n13 key F11\n40 shot " + Path("window.png") + "\n";
  const test::Outcome o = Game(script, {"--width", "1000", "--height", "700"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  Image full, window;
  ASSERT_TRUE(ReadPngFile(Path("full.png"), full).Ok());
  ASSERT_TRUE(ReadPngFile(Path("window.png"), window).Ok());
  // The desktop's size, whatever it is, and the interface laid out for it.
  EXPECT_FALSE(full.width == 1000 && full.height == 700);
  const json dump = Dump("full.json");
  const std::vector<int> play = Widget(dump, "MainPlayButton")->at("rect").get<std::vector<int>>();
  EXPECT_LE(play[1] + play[3], full.height);
  EXPECT_EQ(window.width, 1000);
  EXPECT_EQ(window.height, 700);
}

// The margin option: each step moves the interface in from the left edge at once and is stored;
// closing the panel lays the whole game out anew with it, and the next start keeps it.
TEST_F(GameScreens, TheScreenMarginMovesTheInterfaceAtOnceAndIsKeptAfterTheReload) {
  const std::string script = DumpLine(3, "menu0") + "4 press Options\n" + DumpLine(10, "margin0") +
                             "11 press MarginButton\n" + DumpLine(16, "margin1") + "17 press MarginButton\n" +
                             DumpLine(22, "margin2") + "23 press backButton\n" + DumpLine(60, "menu2") +
                             "61 press Options\n" + DumpLine(70, "margin2again");
  const test::Outcome o = Game(script);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const auto left = [&](const std::string& dump, const std::string& widget) {
    const json d = Dump(dump + ".json");
    if (d.is_null()) return -1;
    const json* w = Widget(d, widget);
    return w ? w->at("rect").get<std::vector<int>>()[0] : -1;
  };
  const auto title = [&](const std::string& dump) {
    const json d = Dump(dump + ".json");
    const json* w = d.is_null() ? nullptr : Widget(d, "MarginTitle");
    return w ? w->at("text").get<std::string>() : std::string("(none)");
  };
  EXPECT_EQ(title("margin0"), "Screen margin: none");
  EXPECT_EQ(title("margin1"), "Screen margin: small");
  EXPECT_EQ(title("margin2"), "Screen margin: medium");
  EXPECT_EQ(title("margin2again"), "Screen margin: medium");
  // The panel stands in the middle of what is left: half the margin (24 and 48 units of a
  // 1280-unit canvas in a 1280-pixel window) to the right.
  const int x0 = left("margin0", "OptionsTitle");
  ASSERT_GE(x0, 0);
  EXPECT_NEAR(left("margin1", "OptionsTitle") - x0, 12, 1);
  EXPECT_NEAR(left("margin2", "OptionsTitle") - x0, 24, 1);
  EXPECT_NEAR(left("margin2again", "OptionsTitle") - x0, 24, 1);
  // After the reload the main menu keeps clear of the margin too.
  const int menu0 = left("menu0", "MainPlayButton"), menu2 = left("menu2", "MainPlayButton");
  ASSERT_GE(menu0, 0);
  ASSERT_GE(menu2, 0);
  EXPECT_GT(menu2, menu0);
  EXPECT_LE(menu2 - menu0, 48);
  PreferenceStore store(Path("prefs.sqlite"));
  EXPECT_EQ(store.GetInt("AndroidMargins"), 2);
}

}  // namespace
}  // namespace voltrix
