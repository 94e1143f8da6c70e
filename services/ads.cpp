#include "services/ads.h"

#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {
constexpr const char* kSkippable = "video";
constexpr const char* kRewarded = "rewardedVideo";
constexpr const char* kLastAdTime = "LastAdTime";

void NoteAdTime(float time) {
  if (!Prefs().SetFloat(kLastAdTime, time)) Log::Warning("Could not store LastAdTime");
}
}  // namespace

void Ads::Start() {
  // Pacing starts over with every start (a store already at 0 is left as it is).
  if (Prefs().GetFloat(kLastAdTime, -1.0f) != 0.0f) NoteAdTime(0.0f);
  Adverts().AddListener(this);
  listening = true;
  Adverts().Initialize(gameId);
}

void Ads::OnDestroy() {
  if (listening) Adverts().RemoveListener(this);
  listening = false;
}

void Ads::ShowInterstitialAd() {
  // 1. Pacing.
  if (Time::GameTime() - Prefs().GetFloat(kLastAdTime) < static_cast<float>(adViewTime)) return;
  // 2. Only the skippable placement is asked, also when the unskippable one is due.
  if (!Adverts().IsReady(kSkippable)) {
    Log::Info("Ad not ready, skipping ad viewing");
    rewardAdComplete = true;
    return;
  }
  // 3. Every few skippable adverts one that cannot be skipped.
  showingAd = true;
  if (shownAds < unskippableAdCount) {
    Adverts().Show(kSkippable);
    ++shownAds;
  } else {
    Adverts().Show(kRewarded);
    shownAds = 0;
  }
  // 4.
  NoteAdTime(Time::GameTime());
}

void Ads::ShowRewardedVideo() {
  rewardAdComplete = false;
  if (Adverts().IsReady(kRewarded)) {
    showingAd = true;
    Adverts().Show(kRewarded);
  } else if (Adverts().IsReady(kSkippable)) {
    Log::Info("Ad not ready, trying normal ad");
    showingAd = true;
    Adverts().Show(kSkippable);
    NoteAdTime(Time::GameTime());
  } else {
    Log::Info("Normal ad also not ready, skipping ad requirement");
    rewardAdComplete = true;
  }
}

void Ads::OnAdFinished(const std::string&, AdResult result) {
  // A failed advert is the service's fault, not the player's: only a skip withholds the reward.
  showingAd = false;
  rewardAdComplete = result != AdResult::Skipped;
}

void Ads::VisitFields(FieldVisitor& v) {
  Field(v, "gameId", gameId);
  Field(v, "adViewTime", adViewTime);
  Field(v, "unskippableAdCount", unskippableAdCount);
  Field(v, "showingAd", showingAd);
  Field(v, "rewardAdComplete", rewardAdComplete);
  Field(v, "shownAds", shownAds);
}

}  // namespace voltrix
