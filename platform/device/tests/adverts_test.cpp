/*
 * Checks the house adverts through the global Adverts() service, as the game reaches them, with a
 * recorder noting each callback. A headless driver advances the engine by a tenth of a second per
 * frame, so frame counts stand for exact advert times. Two tests without the fixture cover the
 * fake service and the case where nothing is installed.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/device/adverts.h"
#include "platform/device/house_adverts.h"
#include "platform/util/log.h"

namespace voltrix {
namespace {

// Keeps each kind of callback in a list of its own, in arrival order; the order between different
// kinds is not recorded.
struct Recorder final : AdvertListener {
  void OnAdReady(const std::string& p) override { ready.push_back(p); }
  void OnAdStarted(const std::string& p) override { started.push_back(p); }
  void OnAdError(const std::string& m) override { errors.push_back(m); }
  void OnAdFinished(const std::string& p, AdResult r) override { finished.emplace_back(p, r); }
  std::vector<std::string> ready, started, errors;
  std::vector<std::pair<std::string, AdResult>> finished;
};

class HouseAdvertsTest : public ::testing::Test {
 protected:
  // The component must be added before the listener, because enabling it is what makes Adverts()
  // return the house. The lengths are shortened to 10 s and 8 s, while skipAfter keeps its default
  // of 5 s.
  HouseAdvertsTest() {
    Log::SetStderr(false);
    SceneManager::Register("Main", [](Scene&) {});
    SceneManager::LoadMain("Main");
    house = GameObject::Create("Adverts")->AddComponent<HouseAdverts>();
    house->features = {"LockedRoad", "Daily", "Multiplayer"};
    house->interstitialLength = 10.0f;
    house->rewardedLength = 8.0f;
    Adverts().AddListener(&recorder);
    Adverts().Initialize("voltrix-desktop");
  }
  // The recorder is a member of the fixture and is destroyed before the engine, so it is taken off
  // the list first.
  ~HouseAdvertsTest() override { Adverts().RemoveListener(&recorder); }

  Engine engine;
  // Takes a reference to the engine, so it has to be declared after it.
  HeadlessDriver driver{engine, 10.0f};
  HouseAdverts* house = nullptr;
  Recorder recorder;
};

TEST_F(HouseAdvertsTest, InstallsItselfWhileEnabledAndIsReadyOnceInitialised) {
  EXPECT_EQ(&Adverts(), house);
  EXPECT_TRUE(Adverts().IsReady("video"));
  EXPECT_TRUE(Adverts().IsReady("rewardedVideo"));
  EXPECT_FALSE(Adverts().IsReady("banner"));
  house->SetEnabled(false);
  EXPECT_NE(&Adverts(), house);
  EXPECT_FALSE(Adverts().IsReady("video"));
}

TEST_F(HouseAdvertsTest, InterstitialIsSkippableOnlyAfterItsWaitAndRealTimeCounts) {
  Adverts().Show("video");
  ASSERT_TRUE(house->Showing());
  // Fast-forward of the game does not shorten an advert.
  Time::SetTimeScale(3.5f);
  driver.RunFrames(40);  // 4 s
  EXPECT_FALSE(house->CanSkip());
  house->Close();
  EXPECT_TRUE(house->Showing()) << "closed before its skip time";
  driver.RunFrames(11);  // 5.1 s
  EXPECT_TRUE(house->CanSkip());
  house->Close();
  EXPECT_FALSE(house->Showing());
  ASSERT_EQ(recorder.finished.size(), 1u);
  EXPECT_EQ(recorder.finished[0], std::make_pair(std::string("video"), AdResult::Skipped));
  Time::SetTimeScale(1.0f);
}

TEST_F(HouseAdvertsTest, EndsFinishedAtItsLengthAndRewardedClosedEarlyIsSkipped) {
  Adverts().Show("rewardedVideo");
  EXPECT_FALSE(house->CanSkip()) << "a rewarded advert never offers a skip";
  EXPECT_FALSE(Adverts().IsReady("video")) << "one advert at a time";
  // Three of the eight seconds, so closing here ends the advert as skipped.
  driver.RunFrames(30);
  house->Close();
  Adverts().Show("rewardedVideo");
  // Eighty frames make up the 8 s length; one more leaves room for rounding in the summed frame
  // times. The 101 frames for the 10 s interstitial work the same way.
  driver.RunFrames(81);
  Adverts().Show("video");
  driver.RunFrames(101);
  const std::vector<std::pair<std::string, AdResult>> expected = {
      {"rewardedVideo", AdResult::Skipped}, {"rewardedVideo", AdResult::Finished}, {"video", AdResult::Finished}};
  EXPECT_EQ(recorder.finished, expected);
  EXPECT_EQ(recorder.started, (std::vector<std::string>{"rewardedVideo", "rewardedVideo", "video"}));
}

TEST_F(HouseAdvertsTest, ShowsTheGamesFeaturesInTurn) {
  std::vector<std::string> shown;
  // Four adverts for three features, so the last one shows the list starting over.
  for (int i = 0; i < 4; ++i) {
    Adverts().Show("video");
    shown.push_back(house->Feature());
    driver.RunFrames(101);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"LockedRoad", "Daily", "Multiplayer", "LockedRoad"}));
}

TEST_F(HouseAdvertsTest, AnAdvertCutOffByTheScreenGoingAwayFails) {
  Adverts().Show("rewardedVideo");
  // Disabling ends the running advert as failed before the service is uninstalled, so the recorder
  // still hears of it.
  house->SetEnabled(false);
  ASSERT_EQ(recorder.finished.size(), 1u);
  EXPECT_EQ(recorder.finished[0].second, AdResult::Failed);
}

TEST(FakeAdverts, ReportsToEachListenerAndForgetsRemovedOnes) {
  FakeAdverts fake;
  ScopedAdverts installed(fake);
  Recorder first, second;
  Adverts().AddListener(&first);
  Adverts().AddListener(&second);
  Adverts().AddListener(&first);
  fake.SetReady("video", true);
  Adverts().Show("video");
  // Removed while the advert is still up, so only the first listener is told of its end.
  Adverts().RemoveListener(&second);
  fake.End(AdResult::Finished);
  EXPECT_EQ(first.ready, std::vector<std::string>{"video"});
  EXPECT_EQ(first.finished.size(), 1u) << "added twice, told once";
  EXPECT_TRUE(second.finished.empty());
  EXPECT_EQ(fake.shown, std::vector<std::string>{"video"});
}

// Creates no fixture and installs no service, so the lookup falls back to the default one.
TEST(NoAdverts, NothingIsReadyWithoutAService) {
  EXPECT_FALSE(Adverts().IsReady("video"));
  EXPECT_FALSE(Adverts().IsReady("rewardedVideo"));
}

}  // namespace
}  // namespace voltrix
