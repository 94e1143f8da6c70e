#pragma once
// Adverts of the game: an interstitial between levels, at most once per `adViewTime` seconds and
// every `unskippableAdCount` skippable ones followed by one that cannot be skipped; and a
// rewarded advert as the price of a challenge retry, whose outcome the caller waits for. An
// advert that is not there never holds the player up: the request counts as done.
#include <string>

#include "platform/core/component.h"
#include "platform/device/adverts.h"

namespace voltrix {

/// The game's adverts, through the installed advertising service.
class Ads final : public Component, public AdvertListener {
 public:
  VOLTRIX_COMPONENT(Ads)
  Ads() = default;
  Ads(const Ads&) = default;

  /// The game's identifier at the advertising service.
  std::string gameId = "voltrix-desktop";
  /// Least time between two interstitials, seconds of game time.
  int adViewTime = 90;
  /// Skippable interstitials shown before one unskippable one.
  int unskippableAdCount = 3;
  /// An advert has been started and its end has not been reported yet.
  bool showingAd = false;
  /// The last rewarded request's outcome: the player may have the reward.
  bool rewardAdComplete = false;
  /// Skippable interstitials shown since the last unskippable one.
  int shownAds = 0;

  /// Pacing starts over ("LastAdTime" = 0); listens to the service and initialises it.
  void Start() override;
  void OnDestroy() override;
  /// Between levels: an interstitial, paced.
  void ShowInterstitialAd();
  /// Before a challenge retry: a rewarded advert, else a skippable one, else the reward at once.
  void ShowRewardedVideo();

  void OnAdReady(const std::string&) override {}
  void OnAdStarted(const std::string&) override {}
  void OnAdError(const std::string&) override {}
  void OnAdFinished(const std::string& placement, AdResult result) override;

  void VisitFields(FieldVisitor& v) override;

 private:
  bool listening = false;
};

}  // namespace voltrix
