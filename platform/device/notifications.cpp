/*
 * Holds the one installed notification service behind a plain pointer, falling back to a
 * do-nothing object so callers of Notifications never face null. Installing hands back the
 * previous pointer, which lets installations nest. The rest is the in-memory fake, where sending,
 * delivering and cancelling only change entries in a map.
 */
#include "platform/device/notifications.h"

namespace voltrix {

namespace {

class NoNotifications final : public NotificationService {
 public:
  void RegisterChannel(const NotificationChannel&) override {}
  int Send(const Notification&) override { return 0; }
  NotificationStatus Status(int) override { return NotificationStatus::Unknown; }
  void Cancel(int) override {}
};

NoNotifications none;
NotificationService* installed = nullptr;

}  // namespace

NotificationService& Notifications() { return installed ? *installed : none; }

NotificationService* InstallNotifications(NotificationService* service) {
  NotificationService* previous = installed;
  installed = service;
  return previous;
}

int FakeNotifications::Send(const Notification& notification) {
  // Numbers start at 1 and are not reused, which leaves 0 free to mean failure.
  const int id = nextId++;
  entries[id] = Entry{notification, NotificationStatus::Scheduled, false};
  return id;
}

NotificationStatus FakeNotifications::Status(int id) {
  const auto found = entries.find(id);
  if (found == entries.end() || found->second.cancelled) return NotificationStatus::Unknown;
  return found->second.status;
}

void FakeNotifications::Cancel(int id) {
  cancelCalls.push_back(id);
  // The entry is flagged, not erased, so its content stays in the map while Status reports it as
  // unknown.
  if (const auto found = entries.find(id); found != entries.end()) found->second.cancelled = true;
}

void FakeNotifications::Deliver(int id) {
  if (const auto found = entries.find(id); found != entries.end() && !found->second.cancelled)
    found->second.status = NotificationStatus::Delivered;
}

std::vector<int> FakeNotifications::Pending() const {
  std::vector<int> pending;
  for (const auto& [id, entry] : entries)
    if (!entry.cancelled && entry.status == NotificationStatus::Scheduled) pending.push_back(id);
  return pending;
}

}  // namespace voltrix
