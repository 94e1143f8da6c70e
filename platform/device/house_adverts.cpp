/*
 * Plays one advert at a time, treating a non-empty placement as the sign that one is up. Show sets
 * the placement, length and feature, Update adds unscaled frame time until the length is reached,
 * and Close or OnDisable may cut it short. All three endings go through End, which tells the
 * listeners the result.
 */
#include "platform/device/house_adverts.h"

#include "platform/core/time.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {
constexpr const char* kSkippable = "video";
constexpr const char* kRewarded = "rewardedVideo";
}  // namespace

void HouseAdverts::Initialize(const std::string& gameId) {
  initialized = true;
  Log::Info("House adverts ready for " + gameId);
  listeners.Ready(kSkippable);
  listeners.Ready(kRewarded);
}

bool HouseAdverts::IsReady(const std::string& which) {
  return initialized && !Showing() && (which == kSkippable || which == kRewarded);
}

void HouseAdverts::Show(const std::string& which) {
  if (!IsReady(which)) {
    listeners.Finished(which, AdResult::Failed);
    return;
  }
  placement = which;
  elapsed = 0.0f;
  const bool rewarded = which == kRewarded;
  length = rewarded ? rewardedLength : interstitialLength;
  feature.clear();
  if (!features.empty()) {
    // The counter keeps growing and wraps through the remainder: with three features, the fourth
    // advert (3 % 3 = 0) shows the first again. Rewarded adverts advance it too.
    feature = features[nextFeature % features.size()];
    ++nextFeature;
  }
  listeners.Started(which);
}

bool HouseAdverts::CanSkip() const { return placement == kSkippable && elapsed >= skipAfter; }

void HouseAdverts::Close() {
  if (placement == kRewarded || CanSkip()) End(AdResult::Skipped);
}

void HouseAdverts::End(AdResult result) {
  // The name is copied because clearing comes first, so a listener calling Show from its callback
  // finds no advert up.
  const std::string ended = placement;
  placement.clear();
  feature.clear();
  listeners.Finished(ended, result);
}

void HouseAdverts::OnEnable() {
  if (installed) return;
  previous = InstallAdverts(this);
  installed = true;
}

void HouseAdverts::OnDisable() {
  if (!installed) return;
  // An advert cut off by the screen going away never finished.
  if (Showing()) End(AdResult::Failed);
  // Puts the earlier service back only if no other has been installed over this one since.
  if (&Adverts() == this) InstallAdverts(previous);
  installed = false;
}

void HouseAdverts::Update() {
  if (!Showing()) return;
  elapsed += Time::UnscaledDeltaTime();
  if (elapsed >= length) End(AdResult::Finished);
}

void HouseAdverts::VisitFields(FieldVisitor& v) {
  Field(v, "features", features);
  Field(v, "interstitialLength", interstitialLength);
  Field(v, "skipAfter", skipAfter);
  Field(v, "rewardedLength", rewardedLength);
}

}  // namespace voltrix
