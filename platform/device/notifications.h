#pragma once
// Local notifications as the game sees them: channels, notifications sent for a later time
// (each given a whole-number identifier), their status, and cancelling them (which also takes a
// delivered one out of the tray). The installed service is the desktop's, a fake in tests, or
// none (nothing is shown; every notification reads as unknown).
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace voltrix {

/// A channel notifications are sent on.
struct NotificationChannel {
  std::string id;
  std::string title;
  std::string description;
  /// Importance on a 0 (none) to 5 (highest) scale; 3 is the default.
  int importance = 3;
};

/// A notification to deliver at `fireTime`.
struct Notification {
  std::string title;
  std::string text;
  /// Names of the icon resources shipped with the game.
  std::string smallIcon;
  std::string largeIcon;
  std::chrono::system_clock::time_point fireTime;
  std::string channel;
  /// The game's kind of reminder, so a deliverer started later knows which one it delivers.
  int type = 0;
};

enum class NotificationStatus { Unknown, Scheduled, Delivered };

/// A local notification service.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  /// Schedules `notification`; its identifier (never 0), or 0 when it could not be kept at all.
  virtual int Send(const Notification& notification) = 0;
  virtual NotificationStatus Status(int id) = 0;
  /// Cancels a scheduled notification, or removes a delivered one from the tray.
  virtual void Cancel(int id) = 0;
};

/// The installed service (one that shows nothing when none is installed).
NotificationService& Notifications();
/// Installs `service` (null: none) and returns the one installed before.
NotificationService* InstallNotifications(NotificationService* service);

/// A service for tests: keeps every notification and what happened to it.
class FakeNotifications final : public NotificationService {
 public:
  struct Entry {
    Notification notification;
    NotificationStatus status = NotificationStatus::Scheduled;
    bool cancelled = false;
  };
  void RegisterChannel(const NotificationChannel& channel) override { channels.push_back(channel); }
  int Send(const Notification& notification) override;
  NotificationStatus Status(int id) override;
  void Cancel(int id) override;
  /// The notification `id` fires: it is delivered to the tray.
  void Deliver(int id);
  /// Identifiers still scheduled (not delivered, not cancelled).
  std::vector<int> Pending() const;

  std::vector<NotificationChannel> channels;
  std::map<int, Entry> entries;
  /// Every Cancel call's identifier, in order.
  std::vector<int> cancelCalls;

 private:
  int nextId = 1;
};

/// Installs a service for as long as this object lives.
class ScopedNotifications {
 public:
  explicit ScopedNotifications(NotificationService& service) : previous(InstallNotifications(&service)) {}
  ~ScopedNotifications() { InstallNotifications(previous); }
  ScopedNotifications(const ScopedNotifications&) = delete;
  ScopedNotifications& operator=(const ScopedNotifications&) = delete;

 private:
  NotificationService* previous;
};

}  // namespace voltrix
