/*
 * Keeps the identifier of the last reminder of each type in the preferences, which ties one start
 * of the game to the next. Start-up cancels the delivered ones, waits, then schedules afresh: the
 * stored reminder is cancelled, a new one is sent and its identifier takes the old one's place.
 * DeliverReminder finds its reminder through the same key.
 */
#include "services/push_notifications.h"

#include <chrono>

#include "platform/device/desktop_notifications.h"
#include "platform/device/notifications.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"

namespace voltrix {

std::string PushNotifications::IdKey(int typeID) { return "LastNotification" + std::to_string(typeID); }

void PushNotifications::Start() { StartRoutine(StartUp()); }

Routine PushNotifications::StartUp() {
  AndroidStart();
  co_await WaitSeconds(kScheduleDelay);
  SchedulePush("Voltrix", "A new daily challenge is available!", 0);
}

void PushNotifications::SchedulePush(const std::string& title, const std::string& text, int typeID) {
  AndroidPush(title, text, typeID);
}

void PushNotifications::CancelNotification(int typeID) { AndroidCancel(typeID); }

void PushNotifications::AndroidStart() {
  // The bound is inclusive, so a notificationTypes of 0 still checks type 0.
  for (int i = 0; i <= notificationTypes; ++i) {
    const int id = Prefs().GetInt(IdKey(i));
    // A reminder still pending is left alone here; AndroidPush replaces it later.
    if (id != 0 && Notifications().Status(id) == NotificationStatus::Delivered) Notifications().Cancel(id);
  }
}

void PushNotifications::AndroidPush(const std::string& title, const std::string& text, int typeID) {
  // One pending reminder per type: the previous one goes first.
  if (const int previous = Prefs().GetInt(IdKey(typeID)); previous != 0) Notifications().Cancel(previous);
  Notifications().RegisterChannel({kChannelId, kChannelTitle, kChannelDescription, 3});
  Notification n;
  n.title = title;
  n.text = text;
  n.smallIcon = "icon_0";
  n.largeIcon = "icon_1";
  // Reminders fire in real time, whatever clock the game's calendar was started on.
  n.fireTime = std::chrono::system_clock::now() + std::chrono::minutes(fireTime);
  n.channel = kChannelId;
  n.type = typeID;
  const int id = Notifications().Send(n);
  // Without the stored identifier the next start could not find this reminder to cancel it.
  if (!Prefs().SetInt(IdKey(typeID), id)) Log::Warning("Could not store " + IdKey(typeID));
}

void PushNotifications::AndroidCancel(int typeID) {
  Notifications().Cancel(Prefs().GetInt(IdKey(typeID)));
}

void PushNotifications::VisitFields(FieldVisitor& v) {
  Field(v, "notificationTypes", notificationTypes);
  Field(v, "fireTime", fireTime);
}

bool DeliverReminder(DesktopNotifications& service, int typeID) {
  const int id = Prefs().GetInt(PushNotifications::IdKey(typeID));
  // An identifier of 0 means nothing was scheduled, and the service is not asked.
  return id != 0 && service.Deliver(id);
}

}  // namespace voltrix
