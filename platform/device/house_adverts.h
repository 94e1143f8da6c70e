#pragma once
// The desktop's adverts: the game's own, drawn by the game over its screen, with no network. An
// interstitial ("video") shows one of the game's features and may be skipped once it has been up
// for `skipAfter` seconds; a rewarded advert ("rewardedVideo") cannot be skipped: closing it
// before its length is up ends it as skipped, which withholds the reward. Either ends by itself,
// finished, when its length is up. Times are real seconds, so fast-forward does not shorten them.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/device/adverts.h"

namespace voltrix {

/// House adverts; while enabled, the installed advertising service.
class HouseAdverts final : public Component, public AdvertService {
 public:
  VOLTRIX_COMPONENT(HouseAdverts)
  HouseAdverts() = default;
  HouseAdverts(const HouseAdverts&) = default;

  /// Names of the features the interstitials show in turn (the screen that draws them knows
  /// each by name); none shows a plain card.
  std::vector<std::string> features;
  /// Real seconds an interstitial lasts, and after which it may be skipped.
  float interstitialLength = 12.0f;
  float skipAfter = 5.0f;
  /// Real seconds a rewarded advert lasts.
  float rewardedLength = 15.0f;

  // AdvertService.
  void Initialize(const std::string& gameId) override;
  void AddListener(AdvertListener* listener) override { listeners.Add(listener); }
  void RemoveListener(AdvertListener* listener) override { listeners.Remove(listener); }
  /// Every placement the house knows is ready once initialised, unless one is up already.
  bool IsReady(const std::string& placement) override;
  void Show(const std::string& placement) override;

  /// An advert is up.
  bool Showing() const { return !placement.empty(); }
  /// Its placement ("video" or "rewardedVideo"), or empty.
  const std::string& Placement() const { return placement; }
  /// The feature it shows (may be empty).
  const std::string& Feature() const { return feature; }
  /// Real seconds it has been up, and its whole length.
  float Elapsed() const { return elapsed; }
  float Length() const { return length; }
  /// The interstitial's skip control is offered (its time has come).
  bool CanSkip() const;
  /// The player closes it: a skippable advert past its wait ends skipped, a rewarded one ends
  /// skipped at any time; an interstitial before its wait stays up.
  void Close();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void End(AdResult result);
  AdvertListeners listeners;
  AdvertService* previous = nullptr;
  bool installed = false;
  bool initialized = false;
  std::string placement;
  std::string feature;
  float elapsed = 0.0f;
  float length = 0.0f;
  std::size_t nextFeature = 0;
};

}  // namespace voltrix
