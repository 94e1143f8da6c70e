// The run's controls and the game's own road advert as a player meets them: the speed slider
// and its half steps, pause and single steps by key and by button, read back through the
// game's screen dumps; and the road advert's showcase over the level screen, driven in a world
// of its own and skipped, leaving the player's road and progress as they were.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "content/content_loader.h"
#include "levels/progress_keys.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/device/house_adverts.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/render/window.h"
#include "platform/util/log.h"
#include "presentation/screens/advert_screen.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/screen_dump.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/program_runner.h"
#include "services/ads.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

using json = nlohmann::json;

class RunControlsWindow : public test::OutsideRun {
 protected:
  json Dump(const char* name) {
    std::ifstream in(Path(name));
    if (!in) return json();
    return json::parse(in, nullptr, false);
  }
  static std::string Text(const json& dump, const std::string& widget) {
    for (const json& w : dump.at("widgets"))
      if (w.at("name") == widget) return w.at("text");
    return "(" + widget + " not shown)";
  }
  static bool Takes(const json& dump, const std::string& widget) {
    for (const json& w : dump.at("widgets"))
      if (w.at("name") == widget) return w.at("interactable");
    return false;
  }
  static float Seconds(const std::string& clock) { return std::stof(clock.substr(0, clock.size() - 1)); }
  // The brightest pixel (sum of its channels) inside a widget's rectangle, as the dump places it.
  static int Brightest(const Image& picture, const json& dump, const std::string& widget) {
    for (const json& w : dump.at("widgets")) {
      if (w.at("name") != widget) continue;
      const std::vector<int> r = w.at("rect").get<std::vector<int>>();
      int best = 0;
      for (int y = std::max(r[1], 0); y < std::min(r[1] + r[3], picture.height); ++y)
        for (int x = std::max(r[0], 0); x < std::min(r[0] + r[2], picture.width); ++x) {
          const glm::u8vec4 p = picture.At(x, y);
          best = std::max(best, p.r + p.g + p.b);
        }
      return best;
    }
    return -1;
  }
};

TEST_F(RunControlsWindow, SpeedPauseAndSingleStepsByKeyAndButton) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  // The first road: forward 6 s, brake 2.5 s, then played and handled while it runs.
  std::string script = "2 press Play\n4 press PackButton1\n6 press Play this road\n";
  long frame = 10;
  const auto at = [&](const std::string& what) { script += std::to_string(frame++) + " " + what + "\n"; };
  for (int i = 0; i < 6; ++i) at("press TimeUp");
  at("press AddButton");
  at("press TypeBrake");
  for (int i = 0; i < 7; ++i) at("press TimeDown");
  at("press AddButton");
  at("press playButton");
  script += "90 dump " + Path("normal.json") + "\n90 shot " + Path("normal.png") + "\n91 press SpeedUp\n" +
            "95 dump " + Path("faster.json") + "\n96 key Return\n100 dump " + Path("paused.json") + "\n100 shot " +
            Path("paused.png") + "\n130 dump " + Path("still.json") +
            "\n131 key .\n135 dump " + Path("key-step.json") + "\n136 press StepButton\n140 dump " +
            Path("button-step.json") + "\n141 press PauseButton\n144 dump " + Path("resumed.json") + "\n151 key Return\n152 key Return\n" +
            "900 dump " + Path("result.json") + "\n";
  std::ofstream(Path("script.txt")) << script;
  const test::Outcome o = Run(VOLTRIX_GAME_PATH, {"--prefs", Path("prefs.db"), "--script", Path("script.txt"), "--fps",
                                                  "60", "--quality", "Low"});
  ASSERT_EQ(o.exitCode, 0) << o.err;

  const json normal = Dump("normal.json"), faster = Dump("faster.json"), paused = Dump("paused.json");
  ASSERT_FALSE(normal.is_null());
  EXPECT_EQ(normal.at("screen"), "run");
  EXPECT_EQ(Text(normal, "TimeScaleText"), "Speed ×1");
  EXPECT_EQ(Text(normal, "TimeScaleSlider"), "10") << "the slider carries the time scale × 10";
  EXPECT_FALSE(Takes(normal, "StepButton")) << "a run steps only while paused";
  EXPECT_EQ(Text(faster, "TimeScaleText"), "Speed ×2");
  EXPECT_EQ(Text(faster, "TimeScaleSlider"), "20");
  EXPECT_EQ(Text(paused, "TimeScaleText"), "Paused");
  EXPECT_EQ(Text(paused, "PauseCaption"), "Resume");
  EXPECT_TRUE(Takes(paused, "StepButton"));
  // A Step that cannot be pressed is drawn faded beside Pause; once paused it is as bright.
  Image runningShot, pausedShot;
  ASSERT_TRUE(ReadPngFile(Path("normal.png"), runningShot).Ok());
  ASSERT_TRUE(ReadPngFile(Path("paused.png"), pausedShot).Ok());
  EXPECT_LT(Brightest(runningShot, normal, "StepButton"), Brightest(runningShot, normal, "PauseButton") * 3 / 4);
  EXPECT_NEAR(Brightest(pausedShot, paused, "StepButton"), Brightest(pausedShot, paused, "PauseButton"), 40);
  // Thirty frames later nothing has moved; each step, by key or by button, is one fixed step.
  const float stopped = Seconds(Text(paused, "TimeDisplay"));
  EXPECT_EQ(Text(Dump("still.json"), "TimeDisplay"), Text(paused, "TimeDisplay"));
  EXPECT_NEAR(Seconds(Text(Dump("key-step.json"), "TimeDisplay")), stopped + 0.02f, 1e-3f);
  EXPECT_NEAR(Seconds(Text(Dump("button-step.json"), "TimeDisplay")), stopped + 0.04f, 1e-3f);
  const json resumed = Dump("resumed.json");
  EXPECT_EQ(Text(resumed, "TimeScaleText"), "Speed ×2") << "the pause keeps the speed for later";
  // Four frames after the resume (at 60 a second, 0.13 s of a run at ×2): soon enough that a
  // slow machine's longer frames cannot carry the run to its end first.
  EXPECT_GT(Seconds(Text(resumed, "TimeDisplay")), stopped + 0.05f);
  // Paused and stepped on the way, the run still ends where it always does.
  const json result = Dump("result.json");
  EXPECT_EQ(result.at("screen"), "result");
  EXPECT_EQ(Text(result, "ResultHeading"), "ROAD COMPLETE");
  EXPECT_EQ(Text(result, "ResultTime"), "7.12s");
}

TEST_F(RunControlsWindow, TheRewardedAdvertOfAChallengeRetryShowsALockedRoadDriving) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  {
    // Enough awards to open the daily challenge, not the second pack (with the day's 4, 7).
    PreferenceStore store(Path("prefs.db"));
    ASSERT_TRUE(store.SetInt("Awards", 3));
  }
  // 7 March 2026 draws the first road: forward 3 s twice and brake finish it; the retry is
  // paid for with a rewarded advert, the first advert of the start: the road advert.
  std::ofstream(Path("script.txt")) << "21 press DailyButton\n31 press DailyPlayButton\n"
                                    << "331 press AddButton\n335 press AddButton\n340 press TypeBrake\n"
                                    << "345 press AddButton\n350 press playButton\n"
                                    << "1050 dump " << Path("result.json") << "\n1051 press ChallengeRetryButton\n"
                                    << "1130 dump " << Path("advert.json") << "\n1130 shot " << Path("advert.png") << "\n"
                                    << "1170 dump " << Path("later.json") << "\n1171 press AdvertCloseButton\n"
                                    << "1190 dump " << Path("closed.json") << "\n";
  const test::Outcome o = Run(VOLTRIX_GAME_PATH, {"--now", "2026-03-07 10:00:00", "--prefs", Path("prefs.db"), "--script",
                                                  Path("script.txt"), "--fps", "60", "--quality", "Low"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_NE(Text(Dump("result.json"), "ChallengeRetryButton"), "(ChallengeRetryButton not shown)");
  const json advert = Dump("advert.json"), later = Dump("later.json");
  EXPECT_EQ(advert.at("screen"), "advert");
  EXPECT_EQ(Text(advert, "ShowcaseTitle").rfind("LOCKED: ", 0), 0u) << Text(advert, "ShowcaseTitle");
  EXPECT_NE(Text(advert, "ShowcaseLine").find("pack opens at 15 awards. Win 8 more"), std::string::npos)
      << Text(advert, "ShowcaseLine");
  // The drive goes on under the caption; the challenge's screen beneath is covered.
  EXPECT_GT(Seconds(Text(later, "ShowcaseClock")), Seconds(Text(advert, "ShowcaseClock")));
  EXPECT_EQ(Text(advert, "playButton"), "(playButton not shown)");
  EXPECT_EQ(Text(advert, "ChallengeTimerText"), "(ChallengeTimerText not shown)") << "nor is the challenge's clock";
  EXPECT_EQ(Text(later, "AdvertCloseButton"), "Close (no retry)") << "a rewarded advert closes at any time";
  // Closed early, the advert withholds the retry and goes with its drive.
  const json closed = Dump("closed.json");
  EXPECT_NE(closed.at("screen"), "advert");
  EXPECT_EQ(Text(closed, "ShowcaseTitle"), "(ShowcaseTitle not shown)");
  // The picture: the drive's road fills the screen above the caption band, not a card.
  Image picture;
  ASSERT_TRUE(ReadPngFile(Path("advert.png"), picture).Ok());
  const glm::u8vec4 sky = picture.At(640, 40), band = picture.At(640, 700);
  EXPECT_GT(sky.b, sky.r + 40) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
  EXPECT_LT(std::max({band.r, band.g, band.b}), 90) << int(band.r) << "," << int(band.g) << "," << int(band.b);
}

// --- The road advert, headless ---------------------------------------------------------------

class RoadAdvert : public ::testing::Test {
 protected:
  RoadAdvert() {
    Log::SetStderr(false);
    Physics::Install(engine);
  }
  ~RoadAdvert() override { Time::SetTimeScale(1.0f); }
  void Open() {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = *read.content;
    Time::SetFixedDeltaTime(content.programs.fixedStep);
    Time::SetMaxFixedStepsPerFrame(1000);
    screens::RegisterMainScene(content);
    SceneManager::LoadMain(screens::kMainScene);
    screen = screens::FindGameScreen();
    ASSERT_TRUE(screen.screens && screen.screens->Open("level"));
    input = std::make_unique<screens::WidgetInput>(*screen.canvas);
    ASSERT_TRUE(driver.RunUntil([this] { return !screen.level.builder->building; }, 300));
    driver.RunFrames(40);
  }
  std::string Shown(const std::string& name) {
    const screens::CanvasView view{screen.canvas->sizeDelta, screen.canvas->sizeDelta};
    for (const screens::ShownWidget& w : screens::ShownWidgets(*screen.canvas, view))
      if (w.name == name) return w.text;
    return "(not shown)";
  }
  ScratchStore store{"road_advert"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  GameContent content;
  screens::GameScreen screen;
  std::unique_ptr<screens::WidgetInput> input;
};

TEST_F(RoadAdvert, ShowsALockedRoadDrivenByItsReferenceAndLeavesThePlayersRoadBe) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Ads* ads = screen.canvas->gameObject().GetComponentInChildren<Ads>();
  screens::AdvertShowcase* showcase = screen.canvas->gameObject().GetComponentInChildren<screens::AdvertShowcase>();
  HouseAdverts* house = screen.canvas->gameObject().GetComponentInChildren<HouseAdverts>();
  ASSERT_TRUE(ads && showcase && house);
  const int pack = screen.level.builder->selectedPack, road = screen.level.builder->selectedRoad;
  const std::string storedPack = std::to_string(Prefs().GetInt(StoreKey::LastPack));
  EXPECT_NE(Shown("playButton"), "(not shown)");  // the level screen, before

  ads->adViewTime = 0;
  ads->ShowInterstitialAd();
  ASSERT_TRUE(house->Showing());
  ASSERT_EQ(house->Feature(), "LockedRoad");
  driver.RunFrames(2);
  EXPECT_EQ(screen.screens->Current()->Name(), "advert");
  ASSERT_TRUE(showcase->Active());
  // The first pack the player has not opened, its first road, with what opens it.
  const screens::ShowcaseRoad shown = showcase->Shown();
  EXPECT_TRUE(shown.locked);
  EXPECT_GT(content.packs[static_cast<std::size_t>(shown.pack)].awardRequirement, 0);
  EXPECT_EQ(Shown("ShowcaseTitle"), "LOCKED: " + content.packs[static_cast<std::size_t>(shown.pack)].roads[0].name);
  EXPECT_NE(Shown("ShowcaseLine").find("opens at 15 awards"), std::string::npos) << Shown("ShowcaseLine");
  // The screen beneath is covered: its controls are neither shown nor reachable.
  EXPECT_EQ(Shown("playButton"), "(not shown)");
  EXPECT_FALSE(input->ClickNamed("playButton"));

  // The drive: the reference's car leaves the start in a world of its own, which the
  // showcase's camera alone draws.
  ProgramRunner* drive = showcase->Runner();
  ASSERT_TRUE(drive);
  ASSERT_TRUE(driver.RunUntil([&] { return drive->spawned && drive->playProgram; }, 120));
  const RigidBody* body = drive->controller->thisRigid.Get();
  ASSERT_TRUE(body);
  const glm::vec3 start = body->Position();
  driver.RunSeconds(3.0f);
  EXPECT_GT(glm::length(body->Position() - start), 5.0f) << "the car drives";
  EXPECT_NE(drive->simScene.Get(), screen.runner->simScene.Get());
  const Camera* view = Find("AdvertCamera")->GetComponent<Camera>();
  EXPECT_EQ(view->onlyScene.Get(), drive->simScene.Get());
  EXPECT_EQ(Shown("AdvertCloseButton"), "(not shown)") << "not skippable before 5 s";
  driver.RunSeconds(2.0f);
  EXPECT_EQ(Shown("AdvertCloseButton"), "Skip") << "skippable after 5 s";

  ASSERT_TRUE(input->ClickNamed("AdvertCloseButton"));
  driver.RunFrames(3);
  EXPECT_FALSE(house->Showing());
  EXPECT_FALSE(showcase->Active());
  EXPECT_EQ(Find("AdvertShowcaseRun"), nullptr) << "nothing of the showcase outlives its advert";
  EXPECT_EQ(Find("AdvertCamera"), nullptr) << "its camera is put away";
  EXPECT_EQ(screen.screens->Current()->Name(), "level");
  EXPECT_NE(Shown("playButton"), "(not shown)");
  EXPECT_EQ(screen.level.builder->selectedPack, pack);
  EXPECT_EQ(screen.level.builder->selectedRoad, road);
  EXPECT_EQ(std::to_string(Prefs().GetInt(StoreKey::LastPack)), storedPack);
  EXPECT_EQ(Prefs().GetInt(StoreKey::Awards), 0);
}

TEST(ShowcaseRoads, TheFirstClosedPackInTurnAndEveryRoadOnceAllAreOpen) {
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const GameContent& c = *read.content;
  struct Case {
    int awards, turn, pack, road;
    bool locked;
  };
  const int second = static_cast<int>(c.packs[1].roads.size());
  const Case cases[] = {
      {0, 0, 1, 0, true},
      {0, 1, 1, 1, true},
      {0, second, 1, 0, true},  // round the pack's roads
      {c.packs[1].awardRequirement, 0, 2, 0, true},
      {1000, 0, 0, 0, false},
      {1000, static_cast<int>(c.packs[0].roads.size()), 1, 0, false},
  };
  for (const Case& k : cases) {
    const screens::ShowcaseRoad shown = screens::ChooseShowcaseRoad(c, k.awards, k.turn);
    EXPECT_EQ(shown.pack, k.pack) << k.awards << " awards, turn " << k.turn;
    EXPECT_EQ(shown.road, k.road) << k.awards << " awards, turn " << k.turn;
    EXPECT_EQ(shown.locked, k.locked) << k.awards << " awards, turn " << k.turn;
  }
  EXPECT_EQ(screens::ChooseShowcaseRoad(GameContent{}, 0, 0).pack, -1);
  const screens::ShowcaseCaption caption = screens::CaptionFor(c, screens::ChooseShowcaseRoad(c, 7, 0), 7);
  EXPECT_EQ(caption.title, "LOCKED: " + c.packs[1].roads[0].name);
  EXPECT_EQ(caption.line, "The " + c.packs[1].packName + " pack opens at " + std::to_string(c.packs[1].awardRequirement) +
                              " awards. Win " + std::to_string(c.packs[1].awardRequirement - 7) +
                              " more to drive it yourself!");
}

}  // namespace
}  // namespace voltrix
