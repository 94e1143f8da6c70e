/*
 * Holds the one installed advert service and the listener list through which a service reports.
 * Adverts falls back to a service that does nothing, so callers get a usable reference either way.
 * Remove only blanks a listener's slot, so that a removal does not shift the slots under a running
 * Tell, and Tell drops the blanks once its round is done.
 */
#include "platform/device/adverts.h"

#include <algorithm>

namespace voltrix {

namespace {

class NoAdverts final : public AdvertService {
 public:
  void Initialize(const std::string&) override {}
  void AddListener(AdvertListener*) override {}
  void RemoveListener(AdvertListener*) override {}
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string&) override {}
};

NoAdverts none;
AdvertService* installed = nullptr;

}  // namespace

AdvertService& Adverts() { return installed ? *installed : none; }

// Nothing is deleted here, so the services stay with their owners; the returned pointer lets
// ScopedAdverts put the earlier one back.
AdvertService* InstallAdverts(AdvertService* service) {
  AdvertService* previous = installed;
  installed = service;
  return previous;
}

// Null and a listener already in the list are ignored, so adding twice does not double the
// reports.
void AdvertListeners::Add(AdvertListener* listener) {
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void AdvertListeners::Remove(AdvertListener* listener) {
  std::replace(listeners.begin(), listeners.end(), listener, static_cast<AdvertListener*>(nullptr));
}

template <class Call>
void AdvertListeners::Tell(Call call) {
  // By index: a listener may add or remove listeners while it is told.
  for (std::size_t i = 0; i < listeners.size(); ++i)
    if (AdvertListener* each = listeners[i]) call(*each);
  listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
}

void AdvertListeners::Ready(const std::string& placement) {
  Tell([&](AdvertListener& l) { l.OnAdReady(placement); });
}
void AdvertListeners::Started(const std::string& placement) {
  Tell([&](AdvertListener& l) { l.OnAdStarted(placement); });
}
void AdvertListeners::Error(const std::string& message) {
  Tell([&](AdvertListener& l) { l.OnAdError(message); });
}
void AdvertListeners::Finished(const std::string& placement, AdResult result) {
  Tell([&](AdvertListener& l) { l.OnAdFinished(placement, result); });
}

std::size_t AdvertListeners::Count() const {
  // Skips slots blanked by Remove that no Tell has cleared yet: two added and one removed count as
  // 1.
  return static_cast<std::size_t>(std::count_if(listeners.begin(), listeners.end(), [](auto* l) { return l != nullptr; }));
}

bool FakeAdverts::IsReady(const std::string& placement) {
  return std::find(ready.begin(), ready.end(), placement) != ready.end();
}

void FakeAdverts::Show(const std::string& placement) {
  shown.push_back(placement);
  listeners.Started(placement);
}

void FakeAdverts::SetReady(const std::string& placement, bool isReady) {
  // Erasing first keeps at most one entry per placement. Listeners are told on each call with
  // true, even if the placement was ready before.
  ready.erase(std::remove(ready.begin(), ready.end(), placement), ready.end());
  if (isReady) {
    ready.push_back(placement);
    listeners.Ready(placement);
  }
}

void FakeAdverts::End(AdResult result) {
  // The entry stays in shown, so a second call reports the same placement again; with nothing
  // shown the placement is empty.
  listeners.Finished(shown.empty() ? std::string() : shown.back(), result);
}

}  // namespace voltrix
