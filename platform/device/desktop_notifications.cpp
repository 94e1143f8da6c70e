/*
 * Keeps reminders in a ledger in the preference store, has a scheduler run a command when they are
 * due, and shows them through the desktop's notification server. Send writes an entry in the state
 * "scheduled" and then asks for the timer; Deliver shows a stored entry and moves it to
 * "delivered" with the server's id. That state decides whether Cancel stops a timer or closes a
 * shown notification. The bus connection is opened on first use and then kept.
 */
#include "platform/device/desktop_notifications.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/device/spawn.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A notification server that does not answer within this long is taken as absent, microseconds.
constexpr std::uint64_t kCallTimeout = 5'000'000;

// The reminders' ledger in the preference store: the next number to give, and one entry each.
constexpr const char* kNextIdKey = "ReminderNextId";
std::string EntryKey(int id) { return "Reminder" + std::to_string(id); }
std::string UnitName(int id) { return "voltrix-reminder-" + std::to_string(id); }

// Empty text, broken JSON and JSON that is not an object all come back as null, so callers need a
// single check. The false passed to parse makes it return a discarded value instead of throwing.
nlohmann::json ReadEntry(int id) {
  const std::string text = Prefs().GetString(EntryKey(id));
  if (text.empty()) return nullptr;
  nlohmann::json entry = nlohmann::json::parse(text, nullptr, false);
  return entry.is_object() ? entry : nlohmann::json(nullptr);
}

bool WriteEntry(int id, const nlohmann::json& entry) { return Prefs().SetString(EntryKey(id), entry.dump()); }

// Both keys of a new reminder change together or not at all.
bool StoreNewReminder(int id, const nlohmann::json& entry) {
  PreferenceChange change = Prefs().BeginChange();
  static_cast<void>(Prefs().SetInt(kNextIdKey, id + 1));
  static_cast<void>(WriteEntry(id, entry));
  // The result of Commit stands for both writes, which is why their own results are dropped.
  return static_cast<bool>(change.Commit());
}

// The freedesktop urgency levels (0 low, 1 normal, 2 critical) for a channel's importance.
int UrgencyOf(int importance) { return importance <= 2 ? 0 : importance == 3 ? 1 : 2; }

// sd-bus calls fail with a negative errno, hence the sign change; a message in the error itself is
// preferred as it says more.
std::string BusError(int code, const sd_bus_error& error) {
  if (sd_bus_error_is_set(&error) && error.message) return error.message;
  return std::strerror(-code);
}

}  // namespace

// --- Scheduler ----------------------------------------------------------------------------

bool SystemdUserScheduler::Schedule(const std::string& unit, long seconds, const std::vector<std::string>& command) {
  // The delay counts from now and is at least one second, so -20 and 0 both give "1s". AccuracySec
  // is set because systemd's default lets a timer fire up to a minute late, and --collect unloads
  // the unit even after a failed run. The closing "--" keeps the options of the command from being
  // read as options of the runner.
  std::vector<std::string> argv = {runProgram,
                                   "--user",
                                   "--quiet",
                                   "--collect",
                                   "--unit=" + unit,
                                   "--on-active=" + std::to_string(std::max(1L, seconds)) + "s",
                                   "--timer-property=AccuracySec=1s",
                                   "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  if (RunProgram(argv) == 0) return true;
  // The flag is not cleared after a success, so this scheduler logs the warning once, however many
  // reminders fail.
  if (!warned) Log::Warning("Reminders cannot be scheduled: no user service manager answered " + runProgram);
  warned = true;
  return false;
}

void SystemdUserScheduler::Cancel(const std::string& unit) {
  // Stops the timer unit, so the command it was waiting to start is not run. The result is
  // dropped, as the timer may be gone already.
  static_cast<void>(RunProgram({controlProgram, "--user", "stop", unit + ".timer"}));
}

// --- Bus ----------------------------------------------------------------------------------

NotificationBus::NotificationBus(std::string address) : address(std::move(address)) {}

NotificationBus::~NotificationBus() {
  // Flushing sends messages still queued before the connection closes.
  if (bus) sd_bus_flush_close_unref(bus);
}

// The bus pointer doubles as the mark of being connected, so a failed start must leave it null;
// sd_bus_unref returns null for that, and the next call tries again.
bool NotificationBus::Connect() {
  if (bus) return true;
  int r = 0;
  if (address.empty()) {
    r = sd_bus_open_user(&bus);
  } else {
    r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    // Tells sd-bus that the peer is a message bus, which makes it send the opening Hello;
    // sd_bus_open_user does this by itself.
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
  }
  if (r < 0) {
    Log::Warning(std::string("No session bus for notifications: ") + std::strerror(-r));
    if (bus) bus = sd_bus_unref(bus);
    return false;
  }
  return true;
}

unsigned NotificationBus::Notify(const std::string& appName, const std::string& icon, const std::string& summary,
                                 const std::string& body, int urgency, const std::string& image) {
  if (!Connect()) return 0;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Each step runs only while r is not negative, so the first failure falls through to the shared
  // cleanup, which accepts null pointers. The result 0 can mean failure because servers do not
  // give out 0 as an id.
  int r = sd_bus_message_new_method_call(bus, &call, kService, kPath, kInterface, "Notify");
  // The arguments must follow the order of the Notify signature, susssasa{sv}i. The 0 asks for a
  // new notification rather than replacing one.
  if (r >= 0) r = sd_bus_message_append(call, "susss", appName.c_str(), 0u, icon.c_str(), summary.c_str(), body.c_str());
  // An empty array: the notification offers no actions.
  if (r >= 0) r = sd_bus_message_append(call, "as", 0);
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
  // The hint must be a byte, type "y", as the notification specification sets it.
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "urgency", "y", static_cast<std::uint8_t>(urgency));
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "desktop-entry", "s", "voltrix");
  if (r >= 0 && !image.empty()) r = sd_bus_message_append(call, "{sv}", "image-path", "s", image.c_str());
  if (r >= 0) r = sd_bus_message_close_container(call);
  // With -1 the server chooses how long the notification stays.
  if (r >= 0) r = sd_bus_message_append(call, "i", -1);
  if (r >= 0) r = sd_bus_call(bus, call, kCallTimeout, &error, &reply);
  std::uint32_t id = 0;
  if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
  if (r < 0) Log::Warning("The desktop did not take the notification: " + BusError(r, error));
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return r < 0 ? 0 : id;
}

bool NotificationBus::Close(unsigned serverId) {
  if (!Connect()) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus, kService, kPath, kInterface, "CloseNotification", &error, &reply, "u",
                                   static_cast<std::uint32_t>(serverId));
  if (r < 0) Log::Warning("The desktop did not close the notification: " + BusError(r, error));
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return r >= 0;
}

// --- Service ------------------------------------------------------------------------------

DesktopNotifications::DesktopNotifications(ReminderScheduler& scheduler, NotificationBus& bus,
                                           std::vector<std::string> deliverCommand)
    : scheduler(scheduler), bus(bus), deliverCommand(std::move(deliverCommand)) {}

// Registering an id again replaces the earlier channel, so Send finds at most one match.
void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
  const auto same = [&](const NotificationChannel& c) { return c.id == channel.id; };
  channels.erase(std::remove_if(channels.begin(), channels.end(), same), channels.end());
  channels.push_back(channel);
}

// Returns the reminder's id, counted from 1, or 0 when it could not be stored.
int DesktopNotifications::Send(const Notification& n) {
  // A stored number below 1 gives id 1, and StoreNewReminder then sets the next number to 2.
  const int id = std::max(1, Prefs().GetInt(kNextIdKey));
  // Used when the channel is not registered; UrgencyOf turns 3 into 1, normal.
  int importance = 3;
  for (const NotificationChannel& c : channels)
    if (c.id == n.channel) importance = c.importance;
  const auto now = std::chrono::system_clock::now();
  // Rounds to the nearest second, so 89.6 becomes 90. A time in the past gives a negative number,
  // which SystemdUserScheduler raises to 1.
  const long seconds = static_cast<long>(std::chrono::round<std::chrono::seconds>(n.fireTime - now).count());
  nlohmann::json entry = {{"state", "scheduled"}, {"type", n.type},       {"title", n.title},
                          {"text", n.text},       {"icon", n.smallIcon},  {"image", n.largeIcon},
                          {"urgency", UrgencyOf(importance)},             {"unit", UnitName(id)}};
  // Stored before anything is scheduled, so a failure here leaves no timer without an entry.
  if (!StoreNewReminder(id, entry)) {
    Log::Warning("The reminder could not be stored; it is not scheduled");
    return 0;
  }
  std::vector<std::string> command = deliverCommand;
  command.push_back("--deliver-reminder");
  command.push_back(std::to_string(n.type));
  // Without a service manager the reminder stays kept and scheduled, and never shows.
  static_cast<void>(scheduler.Schedule(UnitName(id), seconds, command));
  return id;
}

// Reads the ledger alone and does not ask the scheduler, so a reminder whose time has passed still
// counts as scheduled until Deliver records it.
NotificationStatus DesktopNotifications::Status(int id) {
  const nlohmann::json entry = ReadEntry(id);
  if (entry.is_null()) return NotificationStatus::Unknown;
  const std::string state = entry.value("state", "");
  if (state == "delivered") return NotificationStatus::Delivered;
  if (state == "scheduled") return NotificationStatus::Scheduled;
  return NotificationStatus::Unknown;
}

void DesktopNotifications::Cancel(int id) {
  const nlohmann::json entry = ReadEntry(id);
  if (entry.is_null()) return;
  // A delivered reminder is with the notification server and is closed by the server's id;
  // otherwise the timer is what is left to stop. The entry is deleted in both cases, even if
  // closing failed, and Status then returns Unknown.
  if (entry.value("state", "") == "delivered") {
    static_cast<void>(bus.Close(entry.value("serverId", 0u)));
  } else {
    scheduler.Cancel(entry.value("unit", UnitName(id)));
  }
  if (!Prefs().DeleteKey(EntryKey(id))) Log::Warning("The cancelled reminder could not be forgotten");
}

bool DesktopNotifications::Deliver(int id) {
  nlohmann::json entry = ReadEntry(id);
  // Once a delivery is recorded, a second call for the same id stops here and shows nothing.
  if (entry.is_null() || entry.value("state", "") != "scheduled") return false;
  const unsigned serverId = bus.Notify("Voltrix", entry.value("icon", ""), entry.value("title", ""),
                                       entry.value("text", ""), entry.value("urgency", 1), entry.value("image", ""));
  // The entry is untouched at this point, so it stays scheduled and a later call can try again.
  if (serverId == 0) return false;
  entry["state"] = "delivered";
  entry["serverId"] = serverId;
  // The server has already taken the notification, so the result is true even if this write fails;
  // the stored entry then still says "scheduled".
  if (!WriteEntry(id, entry)) Log::Warning("The delivered reminder could not be noted; the next start leaves it");
  return true;
}

}  // namespace voltrix
