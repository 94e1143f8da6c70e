// Multiplayer races through the game's own screens, headless, against a real voltrix-server on
// loopback: the race name, the level selection's race mode, "Finding Player" and the versus
// screen, the opponent's ghost car replayed in its own scene beside the player's run, the live
// gap, the result screen's race panel, the best total uploaded and nothing for a worse one, and
// what the player is told when no race can start.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "effects/menu_slide.h"
#include "levels/track_builder.h"
#include "online/multi_car_code.h"
#include "online/online_services.h"
#include "online/multiplayer.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/screen.h"
#include "platform/util/log.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/widgets.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "server/tests/server_harness.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

using screens::WidgetInput;

constexpr const char* kNoConnection =
    "Error Finding Player:\nPlease check your internet connection\nor try again later";
constexpr const char* kCorrupted = "Error Finding Player: Download corrupted\nPlease try again later";

class RaceScreens : public test::OutsideRun {
 protected:
  RaceScreens() {
    Log::SetStderr(false);
    Log::SetFile({});
    Physics::Install(engine);
    HttpClient::Install(&client);
  }
  ~RaceScreens() override {
    HttpClient::Install(nullptr);
    Time::SetTimeScale(1.0f);
    OnlineServices::Reset();
  }

  void StartServer() {
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--database", "sqlite:" + Path("server.db"), "--content",
                              VOLTRIX_CONTENT_SOURCE, "--no-house-runs"},
                             folder / "server.log"))
        << test::ReadAll(folder / "server.log");
    url = "http://127.0.0.1:" + std::to_string(server.Port());
  }

  /// The main scene from the shipped content, its races against `services`, on the main menu.
  void Open(const std::string& services) {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    Time::SetFixedDeltaTime(read.content->programs.fixedStep);
    Time::SetMaxFixedStepsPerFrame(1000);
    OnlineServices::SetReady(services);
    // The window's size, which the name tag's projection needs.
    Screen::SetSize(1280, 720);
    screens::RegisterMainScene(*read.content);
    SceneManager::LoadMain(screens::kMainScene);
    GameObject* pump = GameObject::Create("HttpPump");
    pump->AddComponent<HttpPump>();
    SceneManager::DontDestroyOnLoad(*pump);
    screen = screens::FindGameScreen();
    ASSERT_TRUE(screen.screens);
    input = std::make_unique<WidgetInput>(*screen.canvas);
    ASSERT_TRUE(driver.RunUntil([this] { return !screen.level.builder->building; }, 300));
    driver.RunFrames(30);
    race = screen.canvas->gameObject().GetComponentInChildren<Multiplayer>(true);
    ASSERT_TRUE(race);
  }

  void Press(const std::string& name) {
    ASSERT_TRUE(input->ClickShown(name)) << name << " is not shown on " << On();
    driver.RunFrames(1);
  }

  std::string On() const {
    const screens::Screen* current = screen.screens->Current();
    return current ? current->Name() : "none";
  }

  std::string TextOf(const char* name) const {
    const GameObject* o = Find(name);
    const Text* label = o ? o->GetComponent<Text>() : nullptr;
    return label ? label->text : "<" + std::string(name) + " not shown>";
  }

  /// Waits for a service's answer without spinning through the game's own time: real time
  /// passes between frames.
  bool RunUntilReal(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      driver.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  /// From the main menu through Multiplayer, Play and the first pack to the level selection
  /// in race mode.
  void ToRaceSelection() {
    Press("MultiplayerButton");
    ASSERT_EQ(On(), "versus");
    Press("RacePlayButton");
    ASSERT_TRUE(race->playing) << TextOf("UserNameProblem");
    driver.RunFrames(20);
    Press("PackButton1");
    driver.RunFrames(30);
    ASSERT_EQ(On(), "roads");
  }

  /// The race button, the versus screen and its count-down, up to the level screen's race.
  void StartRace() {
    Press("RaceButton");
    ASSERT_TRUE(RunUntilReal([this] { return race->vsMenu->ActiveSelf() || !race->finding; }, 20.0))
        << TextOf("FindingPlayerText");
    ASSERT_TRUE(race->vsMenu->ActiveSelf()) << TextOf("FindingPlayerText");
    ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->multiplayer; }, 60 * 20));
    ASSERT_EQ(On(), "level");
  }

  /// Forward for 6 s, then brake for 2.5 s, composed with the editor's buttons, then PLAY.
  void DriveFirstRoad() {
    for (int i = 0; i < 6; ++i) Press("TimeUp");
    Press("AddButton");
    Press("TypeBrake");
    for (int i = 0; i < 7; ++i) Press("TimeDown");
    Press("AddButton");
    Press("playButton");
  }

  bool Finished() const { return race->raceEnded && !race->uploading; }

  ScratchStore store{"race_screens"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  HttpClient client;
  server::testing::ServerProcess server;
  std::string url;
  screens::GameScreen screen;
  std::unique_ptr<WidgetInput> input;
  Multiplayer* race = nullptr;
};

TEST_F(RaceScreens, FirstVisitOffersAGeneratedNameThatIsStoredOnlyWhenKept) {
  Open("http://127.0.0.1:1");
  Press("MultiplayerButton");
  const std::string offered = race->userName->Value();
  ASSERT_EQ(offered.size(), 11u) << offered;
  EXPECT_EQ(offered.rfind("Player", 0), 0u);
  const int number = std::stoi(offered.substr(6));
  EXPECT_GE(number, 10000);
  EXPECT_LE(number, 99998);
  EXPECT_FALSE(Prefs().HasKey("UserName"));
  EXPECT_EQ(TextOf("MultiplayerWins"), "0");
  EXPECT_EQ(TextOf("MultiplayerLosses"), "0");

  // A name the services refuse stays on the screen with the reason, and goes nowhere.
  race->userName->SetValue("Rac;er");
  Press("RacePlayButton");
  EXPECT_EQ(On(), "versus");
  EXPECT_FALSE(race->playing);
  EXPECT_EQ(TextOf("UserNameProblem"), "Race names cannot contain \";\" or \":\".");
  EXPECT_FALSE(Prefs().HasKey("UserName"));

  // Enter keeps a good one; the line clears.
  race->userName->SetValue("Alice");
  race->userName->Press(TextInput::Key::Enter);
  driver.RunFrames(1);
  EXPECT_EQ(Prefs().GetString("UserName"), "Alice");
  EXPECT_EQ(TextOf("UserNameProblem"), "");
}

TEST_F(RaceScreens, RaceModeSwapsTheAwardsAndPlayForTheRaceButtonUntilTheMainMenuReturns) {
  Open("http://127.0.0.1:1");
  ToRaceSelection();
  EXPECT_FALSE(Find("PlayRoadButton"));
  EXPECT_FALSE(Find("SelectGoal1Line"));
  EXPECT_TRUE(Find("RaceButton"));
  // The pack with a getaway road is not offered for races.
  EXPECT_FALSE(race->copsPack.empty());
  for (const Handle<GameObject>& pack : race->copsPack) EXPECT_FALSE(pack->ActiveSelf());

  screen.screens->Open("main-menu");
  driver.RunFrames(2);
  EXPECT_FALSE(race->playing);
  screen.screens->Open("roads");
  driver.RunFrames(30);
  EXPECT_TRUE(Find("PlayRoadButton"));
  EXPECT_TRUE(Find("SelectGoal1Line"));
  EXPECT_FALSE(Find("RaceButton"));
}

TEST_F(RaceScreens, FreeWinWhenNobodyRacedTheRoadThenAWorseTotalUploadsNothing) {
  StartServer();
  ASSERT_TRUE(Prefs().SetString("UserName", "Alice"));
  Open(url);
  ToRaceSelection();
  StartRace();
  EXPECT_EQ(screen.tracker->theirName, "Free Win");
  EXPECT_FLOAT_EQ(screen.tracker->theirTime, 1000.0f);
  EXPECT_EQ(race->vehicle, 4);
  EXPECT_FLOAT_EQ(race->runTime, 10.0f);
  EXPECT_EQ(race->program, "0,1,2,0:");
  driver.RunFrames(1);
  EXPECT_EQ(TextOf("RaceTimerText"), "0s");
  DriveFirstRoad();
  ASSERT_TRUE(RunUntilReal([this] { return Finished(); }, 60.0)) << screen.tracker->failureReason;
  EXPECT_EQ(TextOf("RaceResultText"), "You Won!");
  EXPECT_EQ(TextOf("YourName"), "Alice");
  EXPECT_EQ(TextOf("TheirName"), "Free Win");
  EXPECT_EQ(TextOf("TheirTime"), "1000.00s");
  const float firstTotal = screen.tracker->RaceTotal();
  EXPECT_GT(firstTotal, screen.tracker->timer) << "the writing time counts";
  EXPECT_TRUE(race->personalBest);
  EXPECT_EQ(race->uploadResult, "ok");
  EXPECT_EQ(Prefs().GetInt("Awards"), 1);
  EXPECT_EQ(Prefs().GetInt("MultiplayerWins"), 1);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("First DriveMultiplayTime"), firstTotal);
  // A race gives no road awards or records.
  EXPECT_EQ(Prefs().GetInt("First DriveComplete"), 0);
  EXPECT_FLOAT_EQ(Prefs().GetFloat("First DriveTime"), 0.0f);
  // The built-in opponent waits 990 s: its car never appears.
  ASSERT_TRUE(race->carCode);
  EXPECT_FALSE(race->carCode->spawned);

  // Back to the level selection: the race is over, its scene gone.
  Press("ResultRoadsButton");
  driver.RunFrames(40);
  EXPECT_FALSE(screen.tracker->multiplayer);
  EXPECT_FALSE(SceneManager::ByName("Multiplayer"));
  EXPECT_FALSE(screen.runner->challengeMode);

  // Again, writing for three seconds longer: the service leaves out Alice's own run, and the
  // worse total is no best, so nothing goes up.
  StartRace();
  driver.RunFrames(180);
  DriveFirstRoad();
  ASSERT_TRUE(RunUntilReal([this] { return Finished(); }, 60.0));
  EXPECT_EQ(TextOf("RaceResultText"), "You Won!");
  EXPECT_GT(screen.tracker->RaceTotal(), firstTotal + 2.5f);
  EXPECT_FALSE(race->personalBest);
  EXPECT_EQ(race->uploadResult, "ok") << "the first upload's result stands; no second one was made";
  EXPECT_FLOAT_EQ(Prefs().GetFloat("First DriveMultiplayTime"), firstTotal);
  EXPECT_EQ(Prefs().GetInt("MultiplayerWins"), 2);
  EXPECT_EQ(Prefs().GetInt("Awards"), 2);

  // The service holds Alice's first run only.
  const VehicleController2* cars = screen.templateCar->GetComponent<VehicleController2>();
  ASSERT_TRUE(cars);
  const int type = static_cast<int>(cars->vehicles[static_cast<std::size_t>(cars->selectedVehicle)].type);
  httplib::Client service("127.0.0.1", server.Port());
  const auto reply = service.Post("/opponent", "road=First%20Drive&vehicleType=" + std::to_string(type) + "&userName=Bob",
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body.rfind("Alice;", 0), 0u) << reply->body;
}

TEST_F(RaceScreens, AgainstAnUploadedRunBothCarsDriveApartAndATotalJustShortOfItLoses) {
  StartServer();
  // Alice raced the road before, writing for 4 s.
  const test::Outcome alice =
      Run(VOLTRIX_SIM_PATH, {"race", "--pack", "0", "--road", "First Drive", "--vehicle", "Cruiser", "--program",
                             "0,1,5.9,0:2,1,2.5,3:", "--write-seconds", "4", "--server", url, "--prefs",
                             Path("alice.db"), "--name", "Alice", "--content", VOLTRIX_CONTENT_SOURCE});
  ASSERT_EQ(alice.exitCode, 0) << alice.err << alice.out;
  const nlohmann::json aliceRace = nlohmann::json::parse(alice.out);
  const float aliceTotal = aliceRace["total"];

  ASSERT_TRUE(Prefs().SetString("UserName", "Bob"));
  Open(url);
  ToRaceSelection();
  StartRace();
  EXPECT_EQ(screen.tracker->theirName, "Alice");
  EXPECT_NEAR(screen.tracker->theirTime, aliceTotal, 1e-3f);
  MultiCarCode* replay = race->carCode.Get();
  ASSERT_TRUE(replay) << screen.tracker->multiplayer << " " << (SceneManager::ByName("Multiplayer") != nullptr);
  EXPECT_NEAR(replay->waitTime, 4.0f, 1e-3f);
  // Bob writes a little longer than Alice did: her ghost leads his car down the road.
  driver.RunSeconds(4.3f);
  DriveFirstRoad();

  // Both cars drive at once once Alice's writing time is up, each in a world of its own.
  bool both = false, tagged = false, gapSeen = false;
  ASSERT_TRUE(driver.RunUntil(
      [&] {
        if (replay->spawned && replay->playProgram && screen.runner->playProgram) {
          both = true;
          const VehicleController2* theirs = replay->controller.Get();
          const VehicleController2* mine = screen.runner->controller.Get();
          if (theirs && mine) {
            EXPECT_NE(theirs->gameObject().GetScene(), mine->gameObject().GetScene());
            EXPECT_NE(PhysicsWorld::Of(*theirs->gameObject().GetScene()), PhysicsWorld::Of(*mine->gameObject().GetScene()));
          }
          if (race->Gap()) {
            gapSeen = true;
            EXPECT_LT(*race->Gap(), 0.1f) << "Bob never leads";
          }
          if (const GameObject* tag = Find("OpponentTag"); tag && tag->GetComponent<Text>()->text == "Alice") tagged = true;
        }
        return screen.tracker->levelComplete;
      },
      60 * 40));
  EXPECT_TRUE(both);
  EXPECT_TRUE(gapSeen);
  EXPECT_TRUE(tagged);
  // Behind all the way: the gap said so while both drove.
  ASSERT_TRUE(RunUntilReal([this] { return Finished(); }, 30.0));
  EXPECT_EQ(TextOf("RaceResultText"), "You Lost");
  EXPECT_EQ(TextOf("TheirName"), "Alice");
  EXPECT_EQ(TextOf("YourName"), "Bob");
  EXPECT_GT(screen.tracker->RaceTotal(), aliceTotal);
  EXPECT_EQ(Prefs().GetInt("MultiplayerLosses"), 1);
  EXPECT_EQ(Prefs().GetInt("Awards"), 0);
  // His first race on the road is his best, lost or not: it goes up.
  EXPECT_TRUE(race->personalBest);
  EXPECT_EQ(race->uploadResult, "ok");

  // The opponent's car wears the ghost look, and its road draws nothing over the player's.
  const VehicleController2* theirs = replay->controller.Get();
  ASSERT_TRUE(theirs);
  int ghostly = 0;
  for (const MeshRenderer* drawn : theirs->gameObject().GetComponentsInChildren<MeshRenderer>()) {
    for (const MaterialPtr& m : drawn->sharedMaterials()) {
      ASSERT_TRUE(m);
      EXPECT_EQ(m->renderQueue, RenderQueue::Transparent);
      EXPECT_LT(m->Color().a, 0.6f);
      ++ghostly;
    }
  }
  EXPECT_GT(ghostly, 0);
  const TrackBuilder* theirRoad = replay->trackBuilder.Get();
  ASSERT_TRUE(theirRoad && theirRoad->trackParent);
  for (const MeshRenderer* drawn : theirRoad->trackParent->GetComponentsInChildren<MeshRenderer>())
    EXPECT_FALSE(drawn->Enabled() && drawn->sharedMaterial() && drawn->sharedMaterial()->renderQueue == RenderQueue::Opaque)
        << drawn->gameObject().name;

  // Alice's replay stops at her run time and the car stands.
  driver.RunFrames(60 * 12);
  EXPECT_FALSE(replay->playProgram);
  EXPECT_NEAR(replay->timer, aliceRace["runTime"].get<float>(), 0.05f);
}

TEST_F(RaceScreens, AReplyThatCannotBeReadOrNoServiceTellsThePlayerForThreeSeconds) {
  // A service that answers with a vehicle that is not a number.
  httplib::Server broken;
  broken.Post("/opponent", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("Mallory;two;75.5;31.25;0,1,3,0:", "text/plain");
  });
  const int port = broken.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { broken.listen_after_bind(); });
  ASSERT_TRUE(Prefs().SetString("UserName", "Bob"));
  Open("http://127.0.0.1:" + std::to_string(port));
  ToRaceSelection();
  Press("RaceButton");
  EXPECT_EQ(TextOf("FindingPlayerText"), "Finding Player");
  ASSERT_TRUE(RunUntilReal([this] { return TextOf("FindingPlayerText") != "Finding Player"; }, 20.0));
  EXPECT_EQ(TextOf("FindingPlayerText"), kCorrupted);
  driver.RunSeconds(2.8f);
  EXPECT_EQ(TextOf("FindingPlayerText"), kCorrupted);
  driver.RunSeconds(0.4f);
  EXPECT_FALSE(Find("FindingPlayer"));
  EXPECT_FALSE(race->vsMenu->ActiveSelf());
  EXPECT_FALSE(screen.tracker->multiplayer);
  EXPECT_EQ(On(), "roads");
  broken.stop();
  serving.join();

  // Nothing listens any more: the connection message.
  Press("RaceButton");
  ASSERT_TRUE(RunUntilReal([this] { return TextOf("FindingPlayerText") != "Finding Player"; }, 20.0));
  EXPECT_EQ(TextOf("FindingPlayerText"), kNoConnection);
  driver.RunSeconds(3.2f);
  EXPECT_FALSE(Find("FindingPlayer"));
  EXPECT_FALSE(SceneManager::ByName("Multiplayer"));
}

}  // namespace
}  // namespace voltrix
