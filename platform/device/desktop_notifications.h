#pragma once
// Reminders on the desktop. A reminder is kept in the preference store from the moment it is
// sent; a timer of the user's service manager starts the game's own deliverer when it is due
// (`voltrix --deliver-reminder TYPE`), which shows it through the desktop's notification server
// on the session bus (the freedesktop Notifications interface) and notes the server's number
// for it, so a later start can take it out of the tray again. Where no user service manager
// runs, reminders are kept but never shown; where no notification server answers, delivery
// only notes the failure in the log.
#include <memory>
#include <string>
#include <vector>

#include "platform/device/notifications.h"

struct sd_bus;

namespace voltrix {

/// Starts a command later, once, under a unit name of its own.
class ReminderScheduler {
 public:
  virtual ~ReminderScheduler() = default;
  /// Runs `command` `seconds` from now as `unit`. False when nothing was scheduled.
  [[nodiscard]] virtual bool Schedule(const std::string& unit, long seconds, const std::vector<std::string>& command) = 0;
  /// Cancels the pending `unit` (none pending is no error).
  virtual void Cancel(const std::string& unit) = 0;
};

/// Transient timers of the user's systemd (`systemd-run --user --on-active=...`), started from
/// an argument vector.
class SystemdUserScheduler final : public ReminderScheduler {
 public:
  /// The two programs, found on PATH unless given with a folder.
  std::string runProgram = "systemd-run";
  std::string controlProgram = "systemctl";

  bool Schedule(const std::string& unit, long seconds, const std::vector<std::string>& command) override;
  void Cancel(const std::string& unit) override;

 private:
  bool warned = false;
};

/// A connection to a notification server on a D-Bus session bus.
class NotificationBus {
 public:
  /// The bus at `address` (a D-Bus address), or the user's session bus when empty. Connects on
  /// first use.
  explicit NotificationBus(std::string address = {});
  ~NotificationBus();
  NotificationBus(const NotificationBus&) = delete;
  NotificationBus& operator=(const NotificationBus&) = delete;

  /// Shows a notification; the server's number for it, or 0 with the reason in the log.
  [[nodiscard]] unsigned Notify(const std::string& appName, const std::string& icon, const std::string& summary,
                                const std::string& body, int urgency, const std::string& image);
  /// Takes notification `serverId` off the screen and out of the tray.
  bool Close(unsigned serverId);

 private:
  bool Connect();
  std::string address;
  ::sd_bus* bus = nullptr;
};

/// The desktop's notification service.
class DesktopNotifications final : public NotificationService {
 public:
  /// `deliverCommand` starts the game's deliverer (the program and the arguments before
  /// "--deliver-reminder TYPE"); both references must outlive the service.
  DesktopNotifications(ReminderScheduler& scheduler, NotificationBus& bus, std::vector<std::string> deliverCommand);

  void RegisterChannel(const NotificationChannel& channel) override;
  int Send(const Notification& notification) override;
  NotificationStatus Status(int id) override;
  void Cancel(int id) override;

  /// Shows the scheduled reminder `id` now (the deliverer's work). False when there is no such
  /// scheduled reminder or the server did not take it.
  bool Deliver(int id);

 private:
  ReminderScheduler& scheduler;
  NotificationBus& bus;
  std::vector<std::string> deliverCommand;
  std::vector<NotificationChannel> channels;
};

}  // namespace voltrix
