/*
 * Drives the adverts component against a fake service that records what is shown and ends an
 * advert only when the test says so. The fixture runs one frame so that the component starts, and
 * tests then move game time on by hand to get past the pacing or set adViewTime to 0 to switch it
 * off. Results are read from the component's flags, the fake's list and the stored time.
 */
#include "services/ads.h"

#include "platform/device/adverts.h"
#include "services/tests/services_fixture.h"

namespace voltrix {
namespace {

class AdsTest : public test::ServicesWorld {
 protected:
  AdsTest() {
    fake.SetReady("video", true);
    fake.SetReady("rewardedVideo", true);
    // A time left over from an earlier session, so that the reset to 0 at the start can be seen.
    static_cast<void>(store.Store().SetFloat("LastAdTime", 99.0f));
    ads = GameObject::Create("Ads")->AddComponent<Ads>();
    ads->adViewTime = 30;
    ads->unskippableAdCount = 3;
    driver.RunFrames(1);
  }
  // Game time moves on by `seconds`.
  void Wait(float seconds) { driver.RunSeconds(seconds); }

  FakeAdverts fake;
  // Declared after the fake it refers to, so it is destroyed first.
  ScopedAdverts installed{fake};
  Ads* ads = nullptr;
};

TEST_F(AdsTest, StartsPacingAfreshAndInitialisesTheService) {
  EXPECT_EQ(fake.initializedWith, "voltrix-desktop");
  EXPECT_EQ(store.Store().GetFloat("LastAdTime", -1.0f), 0.0f);
}

TEST_F(AdsTest, InterstitialsArePacedByAdViewTime) {
  ads->ShowInterstitialAd();
  EXPECT_TRUE(fake.shown.empty()) << "right after launch";
  Wait(31.0f);
  ads->ShowInterstitialAd();
  fake.End(AdResult::Finished);
  Wait(10.0f);
  ads->ShowInterstitialAd();
  EXPECT_EQ(fake.shown.size(), 1u) << "two requests closer than adViewTime show one advert";
  // The advert is shown after the 31 s wait and the fixture's first frame, so the time is compared
  // with some slack for frame lengths.
  EXPECT_NEAR(store.Store().GetFloat("LastAdTime"), 31.1f, 0.15f);
  // Together with the 10 s above this makes 31 s since the first advert, just past the limit of
  // 30; the refused request in between did not restart the count.
  Wait(21.0f);
  ads->ShowInterstitialAd();
  EXPECT_EQ(fake.shown.size(), 2u);
}

TEST_F(AdsTest, EveryFourthInterstitialCannotBeSkipped) {
  ads->adViewTime = 0;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    ads->ShowInterstitialAd();
    EXPECT_TRUE(ads->showingAd);
    fake.End(AdResult::Finished);
    // Three skippable adverts and then the unskippable one: indices 3 and 7 of the eight.
    expected.push_back(i % 4 == 3 ? "rewardedVideo" : "video");
  }
  EXPECT_EQ(fake.shown, expected);
  // The eighth advert has set shownAds back to 0, and 0 is not below a count of 0, so the
  // skippable branch is never taken.
  ads->unskippableAdCount = 0;
  ads->ShowInterstitialAd();
  ads->ShowInterstitialAd();
  EXPECT_EQ(fake.shown.back(), "rewardedVideo") << "with a count of 0 every interstitial is unskippable";
}

TEST_F(AdsTest, AnInterstitialWithoutItsPlacementIsSkippedAndSaysSo) {
  ads->adViewTime = 0;
  // Only the skippable placement is asked, also when the unskippable one is due.
  fake.SetReady("video", false);
  LogCapture log;
  ads->ShowInterstitialAd();
  EXPECT_TRUE(fake.shown.empty());
  EXPECT_FALSE(ads->showingAd);
  EXPECT_TRUE(ads->rewardAdComplete);
  EXPECT_EQ(log.Count(LogLevel::Info, "Ad not ready, skipping ad viewing"), 1);
}

struct RewardCase {
  bool rewardedReady;
  bool videoReady;
  // Left empty, it also makes the test skip the checks on an advert being up.
  std::vector<AdResult> ends;  // the service's reports, none when nothing is shown
  std::string shown;
  bool rewardAdComplete;
  const char* logLine;
};

TEST_F(AdsTest, RewardedRequestsFollowTheResultTableAndTheFallbacks) {
  const RewardCase cases[] = {
      {true, true, {AdResult::Finished}, "rewardedVideo", true, nullptr},
      {true, true, {AdResult::Skipped}, "rewardedVideo", false, nullptr},
      {true, true, {AdResult::Failed}, "rewardedVideo", true, nullptr},
      {false, true, {AdResult::Finished}, "video", true, "Ad not ready, trying normal ad"},
      {false, true, {AdResult::Skipped}, "video", false, "Ad not ready, trying normal ad"},
      {false, false, {}, "", true, "Normal ad also not ready, skipping ad requirement"},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rewardedReady << c.videoReady << c.shown);
    fake.SetReady("rewardedVideo", c.rewardedReady);
    fake.SetReady("video", c.videoReady);
    // The fake lives through all rows, so its list is emptied for each.
    fake.shown.clear();
    // Set beforehand so that the request itself has to clear it when an advert goes up.
    ads->rewardAdComplete = true;
    LogCapture log;
    ads->ShowRewardedVideo();
    if (!c.ends.empty()) {
      EXPECT_TRUE(ads->showingAd);
      EXPECT_FALSE(ads->rewardAdComplete) << "cleared while the advert is up";
    }
    for (AdResult end : c.ends) fake.End(end);
    EXPECT_FALSE(ads->showingAd);
    EXPECT_EQ(ads->rewardAdComplete, c.rewardAdComplete);
    EXPECT_EQ(fake.shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    if (c.logLine) {
      EXPECT_EQ(log.Count(LogLevel::Info, c.logLine), 1);
    }
  }
}

TEST_F(AdsTest, TheFallbackOfARewardedRequestRestartsThePacing) {
  // 40 s is past the limit of 30, so without the fallback the interstitial below would be shown.
  Wait(40.0f);
  fake.SetReady("rewardedVideo", false);
  ads->ShowRewardedVideo();
  fake.End(AdResult::Finished);
  ads->ShowInterstitialAd();
  EXPECT_EQ(fake.shown, std::vector<std::string>{"video"}) << "the fallback counted as the last interstitial";
  fake.SetReady("rewardedVideo", true);
  ads->ShowRewardedVideo();
  fake.End(AdResult::Finished);
  Wait(31.0f);
  ads->ShowInterstitialAd();
  EXPECT_EQ(fake.shown.back(), "video");
  // The three are the fallback, the rewarded advert and this interstitial.
  EXPECT_EQ(fake.shown.size(), 3u) << "a real rewarded advert does not touch the pacing";
}

TEST_F(AdsTest, StopsListeningWhenDestroyed) {
  EXPECT_EQ(fake.ListenerCount(), 1u);
  Destroy(&ads->gameObject());
  // The destroyed object is removed in the course of a frame, so one has to run before the
  // listeners are counted.
  driver.RunFrames(1);
  EXPECT_EQ(fake.ListenerCount(), 0u);
}

}  // namespace
}  // namespace voltrix
