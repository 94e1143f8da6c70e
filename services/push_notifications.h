#pragma once
// The daily reminder: on every start the reminders delivered while the game was closed are taken
// out of the tray, and 5 s later a reminder of the new daily challenge is scheduled `fireTime`
// minutes ahead, replacing the one scheduled on the previous start. Playing regularly keeps
// pushing it into the future; it fires only after the player has stayed away that long.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace voltrix {

class DesktopNotifications;

/// Keeps one reminder of each type pending, through the installed notification service.
class PushNotifications final : public Component {
 public:
  VOLTRIX_COMPONENT(PushNotifications)
  PushNotifications() = default;
  PushNotifications(const PushNotifications&) = default;

  /// Highest reminder type checked at start (types 0 to this).
  int notificationTypes = 0;
  /// Minutes from scheduling to delivery.
  int fireTime = 1440;

  /// The channel every reminder goes on.
  static constexpr const char* kChannelId = "voltrix_notifications";
  static constexpr const char* kChannelTitle = "Voltrix Channel";
  static constexpr const char* kChannelDescription = "Generic notifications";
  /// Seconds between clearing the tray and scheduling the new reminder.
  static constexpr float kScheduleDelay = 5.0f;

  void Start() override;
  /// The start-up: clear delivered reminders, wait, schedule the daily one.
  Routine StartUp();
  void SchedulePush(const std::string& title, const std::string& text, int typeID);
  void CancelNotification(int typeID);
  void AndroidStart();
  void AndroidPush(const std::string& title, const std::string& text, int typeID);
  void AndroidCancel(int typeID);

  /// The store's key of the identifier last scheduled for `typeID` ("LastNotification0").
  static std::string IdKey(int typeID);

  void VisitFields(FieldVisitor& v) override;
};

/// The deliverer's work (`voltrix --deliver-reminder TYPE`): shows the reminder of `typeID` last
/// scheduled. False when it was cancelled, already shown or not taken by the desktop.
bool DeliverReminder(DesktopNotifications& service, int typeID);

}  // namespace voltrix
