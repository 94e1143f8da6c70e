// The main scene as the game loads it: every start on the main menu, the way between the
// screens, Esc, leaving a run for the menu, and loading the scene again from scratch.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "levels/track_builder.h"
#include "online/online_services.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/screen_dump.h"
#include "presentation/screens/widgets.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "simulation/scene_creator.h"

namespace voltrix {
namespace {

using screens::GameScreen;
using screens::Screens;

class MainScene : public ::testing::Test {
 protected:
  MainScene() {
    Log::SetStderr(false);
    Log::SetFile({});
    Physics::Install(engine);
    const GameContentRead read = LoadGameContent();
    EXPECT_TRUE(read.content) << read.error;
    if (read.content) content = *read.content;
    Time::SetFixedDeltaTime(content.programs.fixedStep);
    Time::SetMaxFixedStepsPerFrame(1000);
    // Online play on, at an address nobody answers (no client is installed either).
    OnlineServices::SetReady("http://127.0.0.1:9");
  }
  ~MainScene() override {
    Time::SetTimeScale(1.0f);
    OnlineServices::Reset();
  }

  bool Says(const std::string& part) const {
    for (const screens::ShownWidget& w : screens::ShownWidgets(*screen.canvas, {}))
      if (w.text.find(part) != std::string::npos) return true;
    return false;
  }

  void Load() {
    screens::RegisterMainScene(content, {[this] { ++quits; }});
    SceneManager::LoadMain(screens::kMainScene);
    Settle();
  }

  /// Frames until the road stands and the panels have stopped sliding; the parts afresh.
  void Settle() {
    screen = screens::FindGameScreen();
    ASSERT_TRUE(screen.level.builder);
    ASSERT_TRUE(driver.RunUntil([this] { return !screen.level.builder->building; }, 300));
    driver.RunFrames(40);
    input = std::make_unique<screens::WidgetInput>(*screen.canvas);
  }

  std::string Current() const {
    const screens::Screen* shown = screen.screens ? screen.screens->Current() : nullptr;
    return shown ? shown->Name() : "none";
  }

  void Press(const std::string& nameOrText) {
    ASSERT_TRUE(input->ClickShown(nameOrText)) << nameOrText << " is not shown on " << Current();
    driver.RunFrames(30);
  }

  /// The interface's hierarchy under the canvas, one object a line with its depth and its
  /// components, the screens' names first.
  std::string Tree() const {
    std::ostringstream out;
    for (const auto& each : screen.screens->All()) out << each->Name() << "\n";
    Describe(screen.canvas->transform(), 0, out);
    return out.str();
  }
  static void Describe(const Transform& t, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth), ' ') << t.gameObject().name;
    for (const auto& c : t.gameObject().Components()) out << " " << c->TypeName();
    out << "\n";
    for (std::size_t i = 0; i < t.ChildCount(); ++i) Describe(*t.GetChild(i), depth + 1, out);
  }

  /// Every file of the store's folder, byte for byte.
  std::map<std::string, std::string> StoreFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(store.Folder())) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }

  ScratchStore store{"main_scene"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  GameContent content;
  GameScreen screen;
  std::unique_ptr<screens::WidgetInput> input;
  int quits = 0;
};

TEST_F(MainScene, EveryStartShowsTheMainMenuOverTheStoredRoad) {
  ASSERT_TRUE(Prefs().SetInt("LastPack", 0));
  ASSERT_TRUE(Prefs().SetInt("LastTrack", 2));
  Load();
  EXPECT_EQ(Current(), "main-menu");
  // The road stands behind the menu; the level's controls and the menus between roads do not.
  EXPECT_EQ(screen.level.builder->selectedRoad, 2);
  EXPECT_FALSE(screen.menu->InMenus());
  EXPECT_FALSE(Find("Composer"));
  for (const char* button : {"MainPlayButton", "DailyButton", "MultiplayerButton", "VehiclesButton",
                             "OptionsButton", "QuitButton"})
    EXPECT_TRUE(Find(button)) << button;
}

TEST_F(MainScene, MenuButtonsLeadToTheirScreensAndEscLeadsBack) {
  ASSERT_TRUE(Prefs().SetInt("Awards", 5));
  Load();
  struct Case {
    const char* press;
    const char* opens;
    const char* says;  // a line the screen shows
  };
  // A host says plainly that there is nothing there yet; a filled screen shows its own lines.
  const Case cases[] = {{"Daily challenge", "daily", "Next challenge in"},
                        {"Multiplayer", "versus", "not available yet"},
                        {"Vehicles", "vehicles", "Cruiser"},
                        {"Options", "options", "Graphics: Low"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    Press(c.press);
    EXPECT_EQ(Current(), c.opens);
    const std::vector<screens::ShownWidget> shown = screens::ShownWidgets(*screen.canvas, {});
    bool says = false;
    for (const screens::ShownWidget& w : shown) says = says || w.text.find(c.says) != std::string::npos;
    EXPECT_TRUE(says);
    // The menu beneath takes no clicks.
    EXPECT_FALSE(input->ClickShown("Quit"));
    screen.screens->Back();
    driver.RunFrames(2);
    EXPECT_EQ(Current(), "main-menu");
  }
  // Esc on the menu asks first; Cancel keeps the game, Quit ends it.
  screen.screens->Back();
  driver.RunFrames(2);
  EXPECT_EQ(Current(), "message");
  Press("Cancel");
  EXPECT_EQ(Current(), "main-menu");
  EXPECT_EQ(quits, 0);
  screen.screens->Back();
  screen.screens->Back();
  driver.RunFrames(2);
  EXPECT_EQ(Current(), "main-menu") << "a second Esc dismisses the question";
  EXPECT_EQ(quits, 0);
  Press("QuitButton");
  EXPECT_EQ(quits, 1);
}

TEST_F(MainScene, PlayLeadsThroughThePacksAndRoadsToTheLevelAndEscBackOneAtATime) {
  Load();
  Press("Play");
  EXPECT_EQ(Current(), "packs");
  Press("PackButton1");
  EXPECT_EQ(Current(), "roads");
  Press("Play this road");
  EXPECT_EQ(Current(), "level");
  EXPECT_TRUE(Find("Composer"));
  screen.screens->Back();
  driver.RunFrames(30);
  EXPECT_EQ(Current(), "main-menu");
  EXPECT_FALSE(Find("Composer"));
  Press("Play");
  Press("PackButton1");
  screen.screens->Back();
  driver.RunFrames(2);
  EXPECT_EQ(Current(), "packs");
  screen.screens->Back();
  driver.RunFrames(2);
  EXPECT_EQ(Current(), "main-menu");
  screen.screens->Back();
  driver.RunFrames(2);
  EXPECT_EQ(Current(), "message");
}

TEST_F(MainScene, NextGoesToThePacksNextRoadAndAfterItsLastToThePackSelection) {
  const int lastRoad = static_cast<int>(content.packs[0].roads.size()) - 1;
  struct Case {
    int road;
    const char* opens;
    int roadAfter;
  };
  for (const Case& c : {Case{0, "level", 1}, Case{lastRoad, "packs", lastRoad}}) {
    SCOPED_TRACE(c.road);
    ASSERT_TRUE(Prefs().SetInt("LastPack", 0));
    ASSERT_TRUE(Prefs().SetInt("LastTrack", c.road));
    Load();
    ASSERT_TRUE(screen.screens->Open("level"));
    driver.RunFrames(30);
    // The result screen's Next, as its button calls it.
    Button* next = screen.tracker->nextButton->GetComponent<Button>();
    ASSERT_TRUE(next);
    next->onClick.Invoke();
    driver.RunFrames(40);
    EXPECT_EQ(Current(), c.opens);
    EXPECT_EQ(screen.level.builder->selectedPack, 0);
    EXPECT_EQ(screen.level.builder->selectedRoad, c.roadAfter) << "never round to the pack's first road";
  }
}

TEST_F(MainScene, LeavingARunForTheMenuLeavesNoCarInTheWorld) {
  Load();
  ASSERT_TRUE(screen.screens->Open("level"));
  driver.RunFrames(30);
  Press("AddButton");
  CarCode& runner = *screen.runner;
  ASSERT_EQ(runner.carCode.size(), 1u);
  runner.StartProgram();
  ASSERT_TRUE(driver.RunUntil([&] { return runner.playProgram && runner.spawned; }, 600));
  ASSERT_FALSE(FindGameObjectsWithTag("Vehicle").empty());
  driver.RunFrames(5);
  EXPECT_EQ(Current(), "run");
  // Esc on the run stops it; the menu from the level screen.
  screen.screens->Back();
  driver.RunFrames(5);
  EXPECT_FALSE(runner.playProgram);
  EXPECT_EQ(Current(), "level");
  runner.StartProgram();
  ASSERT_TRUE(driver.RunUntil([&] { return runner.playProgram && runner.spawned; }, 600));
  ASSERT_TRUE(screen.screens->Open("main-menu"));
  driver.RunFrames(60);
  EXPECT_EQ(Current(), "main-menu");
  EXPECT_FALSE(runner.playProgram || runner.startingGame || runner.spawned);
  EXPECT_TRUE(FindGameObjectsWithTag("Vehicle").empty());
  EXPECT_TRUE(FindGameObjectsWithTag("Remains").empty());
  EXPECT_FALSE(screen.selector->placeHolder);
  // Only the main scene and the persistent one are left: the run's scene is gone.
  for (Scene* each : SceneManager::Loaded())
    EXPECT_TRUE(each == SceneManager::Main() || each->IsPersistent()) << each->Name();
  EXPECT_FALSE(Find("Composer"));
  EXPECT_FALSE(Find("RunningButtons"));
}

TEST_F(MainScene, ReloadingBuildsTheSameScreensAfreshAndLeavesNothingOfTheOldScene) {
  ASSERT_TRUE(Prefs().SetInt("Awards", 4));
  ASSERT_TRUE(Prefs().SetInt("LastPack", 0));
  ASSERT_TRUE(Prefs().SetInt("LastTrack", 1));
  ASSERT_TRUE(Prefs().SetFloat("First DriveTime", 7.25f));
  Load();
  const std::string tree = Tree();
  const std::size_t objects = engine.Objects().size();
  const std::map<std::string, std::string> stored = StoreFiles();
  const std::vector<GameObject*> music = FindGameObjectsWithTag(screens::kMusicTag);
  ASSERT_EQ(music.size(), 1u);
  const Handle<GameObject> player = music[0];
  EXPECT_TRUE(player->GetScene()->IsPersistent());

  for (int reload = 1; reload <= 10; ++reload) {
    SCOPED_TRACE("reload " + std::to_string(reload));
    // A few of the old scene's parts, by handle: each must be gone once the scene is new.
    const Handle<Screens> oldScreens = screen.screens;
    const Handle<CarCode> oldRunner = screen.runner;
    const Handle<TrackBuilder> oldBuilder = screen.level.builder;
    const Handle<RectTransform> oldCanvas = screen.canvas;
    const Handle<Scene> oldScene = SceneManager::Main();
    // The old scene is left somewhere other than its start: a reload starts from scratch.
    Press("Play");
    screens::ReloadGame();
    driver.RunFrames(1);
    EXPECT_FALSE(oldScreens);
    EXPECT_FALSE(oldRunner);
    EXPECT_FALSE(oldBuilder);
    EXPECT_FALSE(oldCanvas);
    EXPECT_FALSE(oldScene);
    Settle();
    EXPECT_EQ(Current(), "main-menu");
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(engine.Objects().size(), objects);
    // One music player, the first one.
    const std::vector<GameObject*> players = FindGameObjectsWithTag(screens::kMusicTag);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0], player.Get());
    // The persistent scene keeps the player alone.
    EXPECT_EQ(SceneManager::Persistent()->RootObjects(), std::vector<GameObject*>{player.Get()});
    // Every object belongs to the new main scene or to the persistent one.
    for (const auto& slot : engine.Objects()) {
      if (const GameObject* o = slot.object.get()) {
        EXPECT_TRUE(o->GetScene() == SceneManager::Main() || o->GetScene()->IsPersistent()) << o->name;
      }
    }
    EXPECT_EQ(screen.level.builder->selectedRoad, 1);
  }
  EXPECT_EQ(StoreFiles(), stored);
  EXPECT_EQ(Prefs().GetInt("Awards"), 4);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("First DriveTime"), 7.25f);
}

TEST_F(MainScene, DailyChallengeStaysLockedBelowItsAwardsAndShowsTheReminder) {
  struct Case {
    int awards;
    bool opens;
  };
  for (const Case& c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.awards);
    ASSERT_TRUE(Prefs().SetInt("Awards", c.awards));
    Load();
    const GameObject* lock = Find("DailyLock");
    EXPECT_EQ(lock != nullptr, !c.opens);
    if (lock) {
      EXPECT_EQ(Find("DailyLockAwards")->GetComponent<Text>()->text, std::to_string(c.awards) + "/3");
    }
    // Today's challenge has not been finished.
    EXPECT_TRUE(Find("DailyReminder"));
    // The award total on Play follows the store.
    ASSERT_TRUE(Find("MainPlayAwards"));
    EXPECT_EQ(Find("MainPlayAwards")->GetComponent<Text>()->text, std::to_string(c.awards));
    input->ClickShown("DailyButton");
    driver.RunFrames(2);
    EXPECT_EQ(Current(), c.opens ? "daily" : "main-menu");
  }
}

TEST_F(MainScene, WithOnlinePlayOffTheMenuSaysSoAndTheDailyChallengeIsTheDevicesOwn) {
  ASSERT_TRUE(Prefs().SetInt("Awards", 5));
  struct Case {
    bool off;
    const char* dailyPanel;  // the panel the daily challenge shows
    const char* otherPanel;
  };
  for (const Case& c : {Case{true, "DailyPanel", "DailyOnlinePanel"}, Case{false, "DailyOnlinePanel", "DailyPanel"}}) {
    SCOPED_TRACE(c.off);
    if (c.off) {
      OnlineServices::TurnOff("started with --offline");
    } else {
      OnlineServices::SetReady("http://127.0.0.1:9");
    }
    Load();
    EXPECT_EQ(Says(OnlineServices::kOffNotice), c.off);
    // The entry takes no click while it is off.
    input->ClickShown("MultiplayerButton");
    driver.RunFrames(2);
    EXPECT_EQ(Current(), c.off ? "main-menu" : "versus");
    screen.screens->Open("main-menu");
    driver.RunFrames(2);
    Press("DailyButton");
    EXPECT_EQ(Current(), "daily");
    EXPECT_TRUE(Find(c.dailyPanel));
    EXPECT_FALSE(Find(c.otherPanel));
    // Without a client the online panel says at once why it has no challenge.
    if (!c.off) {
      EXPECT_TRUE(Says("Error Getting Info:")) << "no request can be made";
    }
  }
}

TEST_F(MainScene, VehiclesCarriesABadgeWhileANewCarWaits) {
  for (const int seen : {2, 1}) {
    SCOPED_TRACE(seen);
    ASSERT_TRUE(Prefs().SetInt("LastUnlockedVehicle", 2));
    ASSERT_TRUE(Prefs().SetInt("SeenNewVehicle", seen));
    Load();
    EXPECT_EQ(Find("NewVehicleBadge") != nullptr, seen != 2);
  }
}

}  // namespace
}  // namespace voltrix
