#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device/desktop_notifications.h"
#include "platform/device/tests/bus_session.h"
#include "platform/device/tests/recording_scheduler.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/util/log.h"
#include "platform/util/tests/temp_folder.h"

namespace voltrix {
namespace {

// Due in 30 minutes, which the scheduling test expects to see as about 1800 seconds.
Notification Reminder(int type) {
  Notification n;
  n.title = "Voltrix";
  n.text = "A new daily challenge is available!";
  n.smallIcon = "icon_0";
  n.largeIcon = "icon_1";
  n.fireTime = std::chrono::system_clock::now() + std::chrono::minutes(30);
  n.channel = "voltrix_notifications";
  n.type = type;
  return n;
}

// The store is declared before the object that lends it out, so it is built first and destroyed
// last.
class DesktopNotificationsTest : public ::testing::Test {
 protected:
  DesktopNotificationsTest() { Log::SetStderr(false); }
  ScratchStore store{"notifications"};
  ScopedPrefs lent{store.Store()};
  test::RecordingScheduler scheduler;
};

TEST_F(DesktopNotificationsTest, DeliveredThenClosedOnARealSessionBus) {
  test::NotificationBusSession session(VOLTRIX_NOTIFICATIONS_STANDIN);
  // Stops the test here when the bus is missing, since an empty address would make NotificationBus
  // use the user's real session bus.
  ASSERT_FALSE(session.address.empty()) << "dbus-run-session with the stand-in did not start";
  NotificationBus bus(session.address);
  DesktopNotifications service(scheduler, bus, {"/opt/voltrix/voltrix", "--prefs", "/tmp/p.db"});
  service.RegisterChannel({"voltrix_notifications", "Voltrix Channel", "Generic notifications", 4});

  const int id = service.Send(Reminder(0));
  ASSERT_NE(id, 0);
  ASSERT_EQ(scheduler.scheduled.size(), 1u);
  EXPECT_EQ(scheduler.scheduled[0].unit, "voltrix-reminder-" + std::to_string(id));
  // The delay is worked out from the clock after the reminder was built, so a little under 1800 is
  // possible; two seconds of tolerance cover that.
  EXPECT_NEAR(scheduler.scheduled[0].seconds, 1800, 2);
  // The deliver command comes first, unchanged, and the final argument is the reminder's type, 0,
  // not the identifier, which was just checked to be non-zero.
  EXPECT_EQ(scheduler.scheduled[0].command,
            (std::vector<std::string>{"/opt/voltrix/voltrix", "--prefs", "/tmp/p.db", "--deliver-reminder", "0"}));
  EXPECT_EQ(service.Status(id), NotificationStatus::Scheduled);

  // The deliverer, started by the timer, shows it; the server's own number is noted.
  ASSERT_TRUE(service.Deliver(id));
  // Shows what reaches the server: the small icon is the one used, and the channel's importance of
  // 4 arrives as urgency 2.
  EXPECT_EQ(session.NextLine(),
            "NOTIFY 1 app=Voltrix icon=icon_0 summary=Voltrix body=A new daily challenge is available! urgency=2");
  EXPECT_EQ(service.Status(id), NotificationStatus::Delivered);
  EXPECT_FALSE(service.Deliver(id)) << "delivered once";

  // A second reminder gets the server's next number; cancelling each closes the right one.
  const int second = service.Send(Reminder(0));
  ASSERT_TRUE(service.Deliver(second));
  EXPECT_EQ(session.NextLine().substr(0, 9), "NOTIFY 2 ");
  service.Cancel(id);
  // The first reminder is closed by the server's number for it, 1, even though a newer one has
  // been shown since.
  EXPECT_EQ(session.NextLine(), "CLOSE 1");
  EXPECT_EQ(service.Status(id), NotificationStatus::Unknown);
  EXPECT_TRUE(scheduler.cancelled.empty()) << "a delivered reminder has no timer left to stop";
}

TEST_F(DesktopNotificationsTest, CancellingAScheduledReminderStopsItsTimer) {
  // Nothing listens at this address. Cancelling a reminder that was never shown must work without
  // a server, and the same address makes the delivery at the end fail.
  NotificationBus bus("unix:path=/nonexistent/bus");
  DesktopNotifications service(scheduler, bus, {"voltrix"});
  const int first = service.Send(Reminder(0));
  const int second = service.Send(Reminder(0));
  EXPECT_NE(first, second);
  service.Cancel(first);
  EXPECT_EQ(scheduler.cancelled, std::vector<std::string>{"voltrix-reminder-" + std::to_string(first)});
  EXPECT_EQ(service.Status(first), NotificationStatus::Unknown);
  EXPECT_EQ(service.Status(second), NotificationStatus::Scheduled);
  // With no notification server the reminder stays scheduled, unshown.
  EXPECT_FALSE(service.Deliver(second));
  EXPECT_EQ(service.Status(second), NotificationStatus::Scheduled);
}

TEST_F(DesktopNotificationsTest, RemindersAndTheirNumbersSurviveARestart) {
  NotificationBus bus("unix:path=/nonexistent/bus");
  int id = 0;
  {
    DesktopNotifications before(scheduler, bus, {"voltrix"});
    id = before.Send(Reminder(0));
  }
  DesktopNotifications after(scheduler, bus, {"voltrix"});
  EXPECT_EQ(after.Status(id), NotificationStatus::Scheduled);
  // New numbers continue above the stored ones, so an old reminder's number is not handed out
  // again.
  EXPECT_GT(after.Send(Reminder(0)), id);
}

// A stand-in for a program: writes each of its arguments on a line of `record`.
std::filesystem::path RecordingProgram(const test::TempFolder& folder, int exitCode) {
  const std::filesystem::path program = folder / "recorder";
  // The script appends, so the arguments of successive calls collect in one file in call order.
  // The exit code lets a test choose whether the program seems to succeed.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " << (folder / "record").string()
                         << "\nexit " << exitCode << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

TEST(SystemdUserScheduler, StartsATransientUserTimerFromAnArgumentVector) {
  test::TempFolder folder;
  SystemdUserScheduler scheduler;
  scheduler.runProgram = RecordingProgram(folder, 0).string();
  // Both programs are the same recorder, so the start and the stop land in one record.
  scheduler.controlProgram = scheduler.runProgram;
  // Arguments reach the program as they are: nothing in them is read by a shell.
  EXPECT_TRUE(scheduler.Schedule("voltrix-reminder-3", 1800, {"/a b/voltrix", "--prefs", "x;rm -rf ~", "--deliver-reminder", "0"}));
  scheduler.Cancel("voltrix-reminder-3");
  // Each argument takes one line, so the path with a space staying whole shows that it was not
  // split. Cancelling stops the timer unit, named after the reminder with .timer added.
  EXPECT_EQ(test::ReadFile(folder / "record"),
            "--user\n--quiet\n--collect\n--unit=voltrix-reminder-3\n--on-active=1800s\n"
            "--timer-property=AccuracySec=1s\n--\n/a b/voltrix\n--prefs\nx;rm -rf ~\n--deliver-reminder\n0\n"
            "--user\nstop\nvoltrix-reminder-3.timer\n");
}

TEST(SystemdUserScheduler, SaysSoWhenNoServiceManagerTakesIt) {
  test::TempFolder folder;
  Log::SetStderr(false);
  SystemdUserScheduler scheduler;
  // Covers two failures: a program that runs but exits with 1, and below it a path where no
  // program exists.
  scheduler.runProgram = RecordingProgram(folder, 1).string();
  EXPECT_FALSE(scheduler.Schedule("voltrix-reminder-1", 60, {"voltrix"}));
  scheduler.runProgram = (folder / "missing").string();
  EXPECT_FALSE(scheduler.Schedule("voltrix-reminder-1", 60, {"voltrix"}));
}

}  // namespace
}  // namespace voltrix
