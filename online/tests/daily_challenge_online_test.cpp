// The online daily challenge screen against a web server of the test's own: the road the reply
// names, the finished challenge, the update notice, the errors, and one request at a time.
#include "online/daily_challenge_online.h"

#include <atomic>
#include <thread>

#include <httplib.h>

#include <gtest/gtest.h>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"

namespace voltrix {
namespace {

// A web server on the loopback address that answers on threads of its own. A test sets body and
// status before it sends the request; requests and hold are atomic because the test changes or
// reads them while a handler is running.
class DailyService {
 public:
  DailyService() {
    // One request per connection: no idle kept-alive connection is left over when the destructor
    // stops the server.
    server.set_keep_alive_max_count(1);
    server.Post("/daily", [this](const httplib::Request&, httplib::Response& response) {
      // Counted before the wait on hold, so a test that sees the count rise knows that the request
      // has arrived and that its reply is still held back.
      ++requests;
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      response.status = status;
      response.set_content(body, "text/plain");
    });
    // The system picks a free port. It is bound before the thread starts, so Url() has its final
    // value once the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    // The constructor then waits until the server runs, so even a test that ends at once stops a
    // server that is already listening.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~DailyService() {
    // Released first: a handler still waiting on hold would never return, and the join below would
    // wait for it forever.
    hold = false;
    server.stop();
    thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/daily"; }

  std::string body;
  int status = 200;
  std::atomic<int> requests{0};
  std::atomic<bool> hold{false};

 private:
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

// Builds the screen by hand, with a track builder, labels and buttons, and leaves it inactive. A
// test sets the service's reply first and then calls Show(), since activating the screen is what
// sends the request.
class DailyOnline : public ::testing::Test {
 protected:
  DailyOnline() {
    Log::SetStderr(false);
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    SceneManager::Register("Daily", [](Scene&) {});
    SceneManager::LoadMain("Daily");
    HttpClient::Install(&client);
    GameObject::Create("Pump")->AddComponent<HttpPump>();
    // Three packs with 32 roads together, so the road indexes a reply can use run from 0 to 31:
    // pack 0 holds 0 to 11, pack 1 holds 12 to 23, pack 2 holds 24 to 31.
    builder = MakeBuilder({12, 12, 8});
    GameObject* screen = GameObject::Create("DailyScreen");
    // Inactive before the component is added, so that no request goes out while the fields below
    // are still unset.
    screen->SetActive(false);
    daily = screen->AddComponent<DailyChallengeOnline>();
    daily->getTrackURL = service.Url();
    daily->trackBuilder = builder;
    daily->timeoutSeconds = 3.0f;
    daily->messageBox = GameObject::Create("MessageBox");
    daily->playButton = GameObject::Create("PlayButton");
    daily->retryButton = GameObject::Create("RetryButton");
    daily->offlineButton = GameObject::Create("OfflineButton");
    daily->scoreInfo = GameObject::Create("ScoreInfo");
    // Hidden from the start, so a test that finds it active knows that the screen switched it on.
    daily->scoreInfo->SetActive(false);
    for (Handle<Text>* label : {&daily->messageText, &daily->levelPackText, &daily->levelText, &daily->readyText,
                                &daily->completeTime, &daily->completeCommands})
      *label = GameObject::Create("Label")->AddComponent<Text>();
    runner = GameObject::Create("CarCode");
    runner->SetActive(false);
    daily->carCode = runner->AddComponent<CarCode>();
  }
  // The installed pointer refers to a member of this fixture, so it is withdrawn before that
  // member is destroyed.
  ~DailyOnline() override { HttpClient::Install(nullptr); }

  // Makes one pack for each entry, with that many roads, all built from the single piece 0. The
  // builder object stays inactive until its pieces, packs, goal and floor are in place.
  TrackBuilder* MakeBuilder(const std::vector<int>& roadsPerPack) {
    GameObject* o = GameObject::Create("TrackBuilder");
    o->SetActive(false);
    TrackBuilder* b = o->AddComponent<TrackBuilder>();
    b->simpleLoad = true;
    GameObject* pieceObject = GameObject::Create("Straight");
    pieceObject->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({4, 1, 10})));
    pieceObject->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{Material::Create("lit")});
    pieceObject->AddComponent<TrackPiece>()->connectEnd = {0, 0, 10};
    pieceObject->SetActive(false);
    b->trackPieces = {pieceObject->GetComponent<TrackPiece>()};
    GameObject* parentBase = GameObject::Create("Track");
    parentBase->AddComponent<MeshFilter>();
    parentBase->SetActive(false);
    b->trackParentBase = parentBase;
    for (std::size_t p = 0; p < roadsPerPack.size(); ++p) {
      LevelPack* pack = GameObject::Create("Pack" + std::to_string(p + 1))->AddComponent<LevelPack>();
      pack->packName = "Pack " + std::to_string(p + 1);
      for (int r = 0; r < roadsPerPack[p]; ++r) {
        Road* road = GameObject::Create("Road", &pack->transform())->AddComponent<Road>();
        // Road names count from zero and pack names from one: the first road of "Pack 2" is
        // "P1R0". A test can therefore read pack and road straight from the label.
        road->name = "P" + std::to_string(p) + "R" + std::to_string(r);
        road->pieces = {0};
        pack->levels.push_back(road);
      }
      b->levelPacks.push_back(pack);
    }
    b->goalTypes = {LevelGoal{"Wheel", 1.0f, "Bring the car to the finish"}};
    b->floor = GameObject::Create("Floor");
    o->SetActive(true);
    return b;
  }

  // Shows the screen and waits for its request to end.
  void Show() {
    daily->gameObject().SetActive(true);
    // An activation that sends nothing meets the condition at once, and no frame is run. A failed
    // ASSERT leaves only this helper; the test itself goes on.
    ASSERT_TRUE(FramesUntil([&] { return !daily->downloadingInfo; }));
  }
  void Hide() { daily->gameObject().SetActive(false); }
  // The server answers in real time while the game moves only by frames, so each pass runs one
  // frame and also sleeps a millisecond. It gives up after 3000 passes, which is 60 s of game time
  // and at least 3 s of real time.
  bool FramesUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000 && !condition(); ++i) {
      driver.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  std::string Message() const { return daily->messageText->text; }
  bool BoxShown() const { return daily->messageBox->ActiveSelf(); }

  // Members are destroyed in reverse order: the preferences stay lent until the engine and the
  // client are gone, and the scratch store outlives the loan.
  ScratchStore scratch{"daily"};
  ScopedPrefs lent{scratch.Store()};
  DailyService service;
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  HttpClient client;
  TrackBuilder* builder = nullptr;
  DailyChallengeOnline* daily = nullptr;
  GameObject* runner = nullptr;
};

TEST_F(DailyOnline, TheReplyNamesTheRoadAcrossThePacks) {
  struct Case {
    const char* body;
    int pack, road;
    const char* id;
  };
  // With packs of 12, 12 and 8, index 12 is the first road of pack 1, 31 is 31 - 24 = 7 in pack 2,
  // and 7 stays in pack 0. The third field of the second reply is ignored.
  for (const Case& c : {Case{"12;5:3", 1, 0, "5:3"}, Case{"31;5:3;extra", 2, 7, "5:3"}, Case{"7;26:12", 0, 7, "26:12"}}) {
    SCOPED_TRACE(c.body);
    // A road kept from the pass before would stop the screen from asking again, so the place goes
    // back to zero.
    daily->levelPack = daily->level = 0;
    service.body = c.body;
    Show();
    EXPECT_TRUE(daily->ready);
    EXPECT_EQ(daily->levelPack, c.pack);
    EXPECT_EQ(daily->level, c.road);
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(daily->carCode->challengeMode);
    EXPECT_EQ(Prefs().GetString("LastPlayedChallenge"), c.id);
    daily->StartRun();
    EXPECT_EQ(builder->selectedPack, c.pack);
    EXPECT_EQ(builder->selectedRoad, c.road);
    EXPECT_EQ(daily->levelText->text, "P" + std::to_string(c.pack) + "R" + std::to_string(c.road));
    Hide();
  }
}

// Index 0 gives pack 0 and road 0, the same values the fixture uses to make the screen ask afresh,
// so this road does not count as known.
TEST_F(DailyOnline, ARoadAtIndexZeroIsAskedForAgainAtTheNextActivation) {
  service.body = "0;17:12";
  Show();
  EXPECT_TRUE(daily->ready);
  EXPECT_EQ(Prefs().GetString("LastPlayedChallenge"), "17:12");
  Hide();
  Show();
  EXPECT_EQ(service.requests, 2);
  // A known road further on is kept: no third request.
  service.body = "3;17:12";
  // The third visit still has road 0, so it asks and receives road 3. The fourth finds that road
  // known, which leaves the count at 3.
  Hide();
  Show();
  Hide();
  Show();
  EXPECT_EQ(service.requests, 3);
}

TEST_F(DailyOnline, RepliesItCannotUseShowTheUpdateNoticeAndPlayDoesNothing) {
  // "32" is well formed but one past the last road; the others lack a field or have no whole
  // number in front. All of them lead to the same notice.
  for (const char* body : {"32;5:3", "", "12", "twelve;5:3", "-1;5:3"}) {
    SCOPED_TRACE(body);
    service.body = body;
    Show();
    EXPECT_FALSE(daily->ready);
    EXPECT_EQ(Message(), DailyChallengeOnline::kUpdateNotice);
    EXPECT_TRUE(BoxShown());
    // The way on is the device's own challenge; asking again brings the same reply.
    EXPECT_FALSE(daily->playButton->ActiveSelf());
    EXPECT_TRUE(daily->offlineButton->ActiveSelf());
    EXPECT_FALSE(daily->retryButton->ActiveSelf());
    daily->StartRun();
    // Long enough for a count-down to have begun: by then it would be showing one of the two texts
    // ruled out below.
    driver.RunSeconds(1.5f);
    EXPECT_NE(daily->readyText->text, "Ready") << "no count-down without a road";
    EXPECT_NE(daily->readyText->text, "3");
    Hide();
  }
}

TEST_F(DailyOnline, AnHttpErrorOrNoServiceSaysSoInTheMessageBox) {
  service.status = 503;
  service.body = "busy";
  Show();
  EXPECT_FALSE(daily->ready);
  // Searching backwards from position 0 can match only there, so this checks how the message
  // begins.
  EXPECT_EQ(Message().rfind("Error Getting Info:\n", 0), 0u) << Message();
  EXPECT_NE(Message().find("503"), std::string::npos) << Message();
  EXPECT_TRUE(BoxShown());
  Hide();
  // Nothing is expected to listen on port 1, so the connection itself fails and there is no HTTP
  // status to report.
  daily->getTrackURL = "http://127.0.0.1:1/daily";
  Show();
  EXPECT_EQ(Message().rfind("Error Getting Info:\n", 0), 0u);
  EXPECT_GT(Message().size(), std::string("Error Getting Info:\n").size()) << "the platform's description follows";
}

TEST_F(DailyOnline, AFinishedChallengeShowsTheStoredResultAndHidesPlay) {
  // The stored identifier equals the one in the reply below, and that match is what marks the
  // challenge as finished. Time and commands are stored as text and shown unchanged.
  ASSERT_TRUE(Prefs().SetString("LastCompletedChallenge", "26:12"));
  ASSERT_TRUE(Prefs().SetString("ChallengeTime", "54.20s"));
  ASSERT_TRUE(Prefs().SetString("ChallengeCommands", "4"));
  service.body = "5;26:12";
  Show();
  EXPECT_FALSE(daily->playButton->ActiveSelf());
  EXPECT_TRUE(daily->scoreInfo->ActiveSelf());
  EXPECT_EQ(daily->readyText->text, DailyChallengeOnline::kCompleteText);
  EXPECT_EQ(daily->completeTime->text, "54.20s");
  EXPECT_EQ(daily->completeCommands->text, "4");
  // The road is selected in the builder even though play is hidden.
  EXPECT_EQ(builder->selectedRoad, 5);
}

TEST_F(DailyOnline, TheRoadIsNamedWithTheReplyAndPlayCountsDownOnce) {
  // Index 13 is 13 - 12 = 1 in pack 1, hence "Pack 2" and "P1R1".
  service.body = "13;5:3";
  Show();
  EXPECT_EQ(daily->levelPackText->text, "Pack 2");
  EXPECT_EQ(daily->levelText->text, "P1R1");
  int plays = 0;
  // The count-down ends by clicking this button, so its clicks count the finished count-downs.
  daily->realPlayButton = GameObject::Create("RealPlay")->AddComponent<Button>();
  daily->realPlayButton->onClick.AddListener([&plays] { ++plays; });
  daily->StartRun();
  driver.RunSeconds(0.5f);
  daily->StartRun();  // pressed again while "Ready" shows
  // The later visit shows that a count-down ends within 4.5 s. A second one begun by the repeated
  // press would therefore have ended in these 5 s and been counted.
  driver.RunSeconds(5.0f);
  EXPECT_EQ(plays, 1);
  // A later visit counts down again.
  Hide();
  Show();
  daily->StartRun();
  driver.RunSeconds(4.5f);
  EXPECT_EQ(plays, 2);
}

// The first visit finds the challenge open. The second sends no request, so the screen has to read
// the stored result again by itself.
TEST_F(DailyOnline, BackFromFinishingTheKnownChallengeShowsItsResult) {
  service.body = "5;26:12";
  Show();
  EXPECT_TRUE(daily->playButton->ActiveSelf());
  Hide();
  // The challenge run ends as the challenge mode stores it, and the player comes back.
  ASSERT_TRUE(Prefs().SetString("LastCompletedChallenge", "26:12"));
  ASSERT_TRUE(Prefs().SetString("ChallengeTime", "DNF"));
  ASSERT_TRUE(Prefs().SetString("ChallengeCommands", "DNF"));
  Show();
  EXPECT_EQ(service.requests, 1) << "the known road is not asked for again";
  EXPECT_FALSE(daily->playButton->ActiveSelf());
  EXPECT_TRUE(daily->scoreInfo->ActiveSelf());
  EXPECT_EQ(daily->completeTime->text, "DNF");
  EXPECT_EQ(daily->readyText->text, DailyChallengeOnline::kCompleteText);
}

TEST_F(DailyOnline, AnActivationDuringARequestStartsNoSecond) {
  service.hold = true;
  service.body = "12;5:3";
  // Activated directly, because Show() would wait for the end of a request that hold keeps open.
  daily->gameObject().SetActive(true);
  ASSERT_TRUE(FramesUntil([&] { return service.requests == 1; }));
  EXPECT_EQ(Message(), DailyChallengeOnline::kGettingChallenge);
  EXPECT_TRUE(BoxShown());
  daily->OnEnable();  // shown again while the request is under way
  daily->OnEnable();
  service.hold = false;
  ASSERT_TRUE(FramesUntil([&] { return !daily->downloadingInfo; }));
  EXPECT_EQ(service.requests, 1);
  EXPECT_TRUE(daily->ready);
}

// Hiding the screen ends the download on its side at once, although the server still holds the
// first reply. The next visit sends a request of its own, so the server counts two.
TEST_F(DailyOnline, LeavingTheScreenDuringARequestLetsTheNextVisitAskAgain) {
  service.hold = true;
  service.body = "12;5:3";
  daily->gameObject().SetActive(true);
  ASSERT_TRUE(FramesUntil([&] { return service.requests == 1; }));
  Hide();  // the player goes back before the reply comes
  EXPECT_FALSE(daily->downloadingInfo);
  service.hold = false;
  Show();
  EXPECT_EQ(service.requests, 2);
  EXPECT_TRUE(daily->ready);
  EXPECT_EQ(daily->levelPack, 1);
}

}  // namespace
}  // namespace voltrix
