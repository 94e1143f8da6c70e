#pragma once
// The advertising service as the game sees it: placements that are ready or not, shown on
// request, with a report at the end of each advert. The installed service is the desktop's house
// adverts in the game, a fake in tests, or none (nothing is ever ready).
#include <string>
#include <vector>

namespace voltrix {

/// How an advert ended.
enum class AdResult { Failed, Skipped, Finished };

/// Receives the service's reports.
class AdvertListener {
 public:
  virtual ~AdvertListener() = default;
  virtual void OnAdReady(const std::string& placement) = 0;
  virtual void OnAdStarted(const std::string& placement) = 0;
  virtual void OnAdError(const std::string& message) = 0;
  /// The advert of `placement` is over.
  virtual void OnAdFinished(const std::string& placement, AdResult result) = 0;
};

/// An advertising service.
class AdvertService {
 public:
  virtual ~AdvertService() = default;
  /// Starts the service for the game known to it as `gameId`.
  virtual void Initialize(const std::string& gameId) = 0;
  virtual void AddListener(AdvertListener* listener) = 0;
  virtual void RemoveListener(AdvertListener* listener) = 0;
  /// An advert of `placement` can be shown now.
  virtual bool IsReady(const std::string& placement) = 0;
  /// Shows an advert of `placement`; its end is reported to the listeners.
  virtual void Show(const std::string& placement) = 0;
};

/// The installed service (a service with nothing ever ready when none is installed).
AdvertService& Adverts();
/// Installs `service` (null: none) and returns the one installed before.
AdvertService* InstallAdverts(AdvertService* service);

/// The listeners of a service, told in the order they were added; a listener removed while
/// others are told is not told any more.
class AdvertListeners {
 public:
  void Add(AdvertListener* listener);
  void Remove(AdvertListener* listener);
  void Ready(const std::string& placement);
  void Started(const std::string& placement);
  void Error(const std::string& message);
  void Finished(const std::string& placement, AdResult result);
  /// Listeners added and not removed.
  std::size_t Count() const;

 private:
  template <class Call>
  void Tell(Call call);
  std::vector<AdvertListener*> listeners;
};

/// A service for tests: readiness set per placement, shows recorded, ends reported on request.
class FakeAdverts final : public AdvertService {
 public:
  void Initialize(const std::string& gameId) override { initializedWith = gameId; }
  void AddListener(AdvertListener* listener) override { listeners.Add(listener); }
  void RemoveListener(AdvertListener* listener) override { listeners.Remove(listener); }
  bool IsReady(const std::string& placement) override;
  void Show(const std::string& placement) override;

  /// Makes `placement` ready or not.
  void SetReady(const std::string& placement, bool ready);
  /// Ends the advert last shown with `result` (reported for its placement).
  void End(AdResult result);
  /// Reports an error, as a service does when it fails to load.
  void ReportError(const std::string& message) { listeners.Error(message); }

  std::size_t ListenerCount() const { return listeners.Count(); }

  std::string initializedWith;
  /// Every placement shown, in order.
  std::vector<std::string> shown;

 private:
  std::vector<std::string> ready;
  AdvertListeners listeners;
};

/// Installs a service for as long as this object lives.
class ScopedAdverts {
 public:
  explicit ScopedAdverts(AdvertService& service) : previous(InstallAdverts(&service)) {}
  ~ScopedAdverts() { InstallAdverts(previous); }
  ScopedAdverts(const ScopedAdverts&) = delete;
  ScopedAdverts& operator=(const ScopedAdverts&) = delete;

 private:
  AdvertService* previous;
};

}  // namespace voltrix
