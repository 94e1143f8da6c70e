// A notification server for tests, on the session bus it is started on (dbus-run-session gives
// it a private one). It takes the name org.freedesktop.Notifications, answers Notify with
// numbers from 1 up and CloseNotification, and writes one line per call on its standard output:
//   READY <bus address>
//   NOTIFY <number> app=<app> icon=<icon> summary=<summary> body=<body> urgency=<n>
//   CLOSE <number>
// It ends when its standard input closes.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Starts at 1 because Notify reads a replaced number of 0 as "replaces nothing"; 0 must not be
// handed out.
unsigned nextId = 1;

// Reads the message strictly in order, since sd-bus keeps one read position per message. A
// negative return makes sd-bus answer the caller with an error.
int Notify(sd_bus_message* m, void*, sd_bus_error*) {
  const char* app = nullptr;
  std::uint32_t replaces = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0) return r;
  // The actions are not recorded, but they must be stepped over to reach the hints behind them.
  r = sd_bus_message_skip(m, "as");
  if (r < 0) return r;
  // Stays -1 in the output line when the caller sent no urgency hint.
  int urgency = -1;
  r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  // Entering returns 0 once the array has no more entries, which ends the loop; a negative value
  // is an error, checked after it.
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
    // An urgency that isn't a byte fails the call. Other hints are skipped whole, because an entry
    // can be left only after its value has been consumed.
    if (std::strcmp(key, "urgency") == 0) {
      std::uint8_t level = 0;
      if ((r = sd_bus_message_read(m, "v", "y", &level)) < 0) return r;
      urgency = level;
    } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
      return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  // A replacement keeps its number and uses up no new one: replaces=7 answers 7 and leaves nextId
  // alone.
  const unsigned id = replaces ? replaces : nextId++;
  std::printf("NOTIFY %u app=%s icon=%s summary=%s body=%s urgency=%d\n", id, app, icon, summary, body, urgency);
  // Standard output into a pipe is block-buffered, so without the flush a test waiting for this
  // line would hang.
  std::fflush(stdout);
  return sd_bus_reply_method_return(m, "u", id);
}

// Accepts whatever number it is given, issued or not, and answers with an empty reply.
int Close(sd_bus_message* m, void*, sd_bus_error*) {
  std::uint32_t id = 0;
  const int r = sd_bus_message_read(m, "u", &id);
  if (r < 0) return r;
  std::printf("CLOSE %u\n", id);
  std::fflush(stdout);
  return sd_bus_reply_method_return(m, "");
}

int Capabilities(sd_bus_message* m, void*, sd_bus_error*) {
  // The 1 is the array's length, which must match the strings that follow.
  return sd_bus_reply_method_return(m, "as", 1, "body");
}

int Information(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "ssss", "standin", "voltrix-tests", "1", "1.2");
}

// The signatures here must agree with what the handlers read and reply.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", Close, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCapabilities", "", "as", Capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", Information, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// sd-bus reports errors as negative errno values, hence the sign change. Returns 1 so that main
// can use it as exit status.
int Fail(const char* what, int r) {
  std::fprintf(stderr, "notifications_standin: %s: %s\n", what, std::strerror(-r));
  return 1;
}

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0) return Fail("no session bus", r);
  sd_bus_slot* slot = nullptr;
  r = sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               kVtable, nullptr);
  if (r < 0) return Fail("cannot serve the object", r);
  // The object is registered first, so whoever sees the name appear finds its methods in place.
  // Without flags the request fails if another server holds the name.
  r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
  if (r < 0) return Fail("cannot take the name", r);
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::printf("READY %s\n", address ? address : "");
  std::fflush(stdout);
  for (;;) {
    // Handles everything pending before sleeping: messages already read into the bus object would
    // not wake poll.
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0) return Fail("bus failed", r);
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {0, POLLIN, 0}};
    // An interrupted poll is simply tried again.
    if (poll(fds, 2, 1000) < 0) continue;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[64];
      // Input bytes are discarded; end of file or a read error ends the server.
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
  }
  sd_bus_slot_unref(slot);
  // Flushes replies still queued before the connection closes.
  sd_bus_flush_close_unref(bus);
  return 0;
}
