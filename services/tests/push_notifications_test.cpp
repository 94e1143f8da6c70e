/*
 * Plays simulated starts of the game against the reminder component and checks what reaches the
 * installed notification service. Each start creates a fresh component, advances the headless loop
 * and destroys the component, so the scratch store and the service are what carry state from one
 * start to the next. The fake-based tests read the fake's recorded entries and cancel calls; the
 * last test sends the same sequence through the desktop service on a private bus.
 */
#include "services/push_notifications.h"

#include "platform/device/desktop_notifications.h"
#include "platform/device/notifications.h"
#include "platform/device/tests/bus_session.h"
#include "platform/device/tests/recording_scheduler.h"
#include "services/tests/services_fixture.h"

namespace voltrix {
namespace {

class PushNotificationsTest : public test::ServicesWorld {
 protected:
  // One start of the game: a fresh component, run for `seconds`.
  void StartGame(float seconds) {
    GameObject* object = GameObject::Create("Notifications");
    PushNotifications* push = object->AddComponent<PushNotifications>();
    // The delay is in minutes: 1440 is one day, which the desktop scheduler receives as 1440 × 60
    // = 86400 seconds.
    push->fireTime = 1440;
    driver.RunSeconds(seconds);
    Destroy(object);
    driver.RunFrames(1);
  }
  int Stored() { return store.Store().GetInt("LastNotification0"); }
};

class PushWithFake : public PushNotificationsTest {
 protected:
  FakeNotifications fake;
  // Declared after `fake`, so it is destroyed first and the installation ends while the fake it
  // refers to still exists.
  ScopedNotifications installed{fake};
};

TEST_F(PushWithFake, FirstStartCancelsNothingAndSchedulesOneReminderAfterFiveSeconds) {
  StartGame(4.8f);
  EXPECT_TRUE(fake.entries.empty()) << "nothing before the 5 s wait is over";
  // The wait starts over with each component. The 4.8 s of the first start do not count towards
  // the 5 s of this one, which has to last past the limit by itself.
  StartGame(5.3f);
  EXPECT_TRUE(fake.cancelCalls.empty());
  ASSERT_EQ(fake.Pending().size(), 1u);
  const int id = fake.Pending()[0];
  EXPECT_EQ(Stored(), id);
  const Notification& n = fake.entries[id].notification;
  EXPECT_EQ(n.title, "Voltrix");
  EXPECT_EQ(n.text, "A new daily challenge is available!");
  EXPECT_EQ(n.smallIcon, "icon_0");
  EXPECT_EQ(n.largeIcon, "icon_1");
  EXPECT_EQ(n.channel, "voltrix_notifications");
  // The clock moves on between scheduling and this reading, and the cast drops the part minute, so
  // a correct reminder usually reads 1439; the tolerance of 1 allows for that.
  const auto ahead = std::chrono::duration_cast<std::chrono::minutes>(n.fireTime - std::chrono::system_clock::now());
  EXPECT_NEAR(static_cast<double>(ahead.count()), 1440.0, 1.0);
  ASSERT_FALSE(fake.channels.empty());
  EXPECT_EQ(fake.channels[0].id, "voltrix_notifications");
  EXPECT_EQ(fake.channels[0].title, "Voltrix Channel");
  EXPECT_EQ(fake.channels[0].description, "Generic notifications");
  EXPECT_EQ(fake.channels[0].importance, 3);
}

TEST_F(PushWithFake, EachStartReplacesThePendingReminderAndAShortStartLeavesIt) {
  StartGame(6.0f);
  const int first = Stored();
  StartGame(6.0f);
  const int second = Stored();
  EXPECT_NE(first, second);
  EXPECT_EQ(fake.Pending(), std::vector<int>{second}) << "only one reminder is ever pending";
  EXPECT_EQ(fake.cancelCalls, std::vector<int>{first});
  // Closed within 5 s: nothing new, and the previous reminder stays pending.
  StartGame(3.0f);
  EXPECT_EQ(fake.Pending(), std::vector<int>{second});
  EXPECT_EQ(Stored(), second);
}

TEST_F(PushWithFake, ADeliveredReminderLeavesTheTrayFiveSecondsBeforeTheNewOne) {
  StartGame(6.0f);
  const int first = Stored();
  fake.Deliver(first);
  // One second is long enough for the delivered reminder to be cancelled but too short for a new
  // one to be scheduled, so nothing is pending afterwards.
  StartGame(1.0f);
  EXPECT_EQ(fake.cancelCalls, std::vector<int>{first}) << "cleared at once on start";
  EXPECT_TRUE(fake.Pending().empty());
  StartGame(6.0f);
  EXPECT_EQ(fake.Pending().size(), 1u);
}

TEST_F(PushWithFake, CancelNotificationCancelsTheStoredOneAndKeepsItsNumber) {
  StartGame(6.0f);
  const int id = Stored();
  PushNotifications* push = GameObject::Create("Push")->AddComponent<PushNotifications>();
  // The 0 selects the slot kept under "LastNotification0"; it is not the notification's own
  // number.
  push->CancelNotification(0);
  EXPECT_TRUE(fake.Pending().empty());
  EXPECT_EQ(Stored(), id);
}

// The whole sequence through the desktop's service: a private session bus with the stand-in
// notification server, timers recorded instead of started.
TEST_F(PushNotificationsTest, TheReminderSequenceOnARealSessionBus) {
  test::NotificationBusSession session(VOLTRIX_NOTIFICATIONS_STANDIN);
  ASSERT_FALSE(session.address.empty()) << "dbus-run-session with the stand-in did not start";
  NotificationBus bus(session.address);
  test::RecordingScheduler scheduler;
  DesktopNotifications desktop(scheduler, bus, {"voltrix"});
  // Locals are destroyed in reverse order, so the service is uninstalled before the scheduler, the
  // bus and the session it works with go away.
  ScopedNotifications installed(desktop);

  StartGame(6.0f);
  ASSERT_EQ(scheduler.scheduled.size(), 1u);
  EXPECT_EQ(scheduler.scheduled[0].seconds, 1440 * 60);
  EXPECT_EQ(scheduler.scheduled[0].command, (std::vector<std::string>{"voltrix", "--deliver-reminder", "0"}));

  // The game stayed away a day: the timer's deliverer shows the reminder.
  ASSERT_TRUE(DeliverReminder(desktop, 0));
  EXPECT_EQ(session.NextLine(),
            "NOTIFY 1 app=Voltrix icon=icon_0 summary=Voltrix body=A new daily challenge is available! urgency=1");
  EXPECT_FALSE(DeliverReminder(desktop, 0)) << "shown once";

  // The next start takes it out of the tray, then schedules the next one.
  StartGame(1.0f);
  EXPECT_EQ(session.NextLine(), "CLOSE 1");
  // Still one timer: this start ended before the 5 s wait was over.
  EXPECT_EQ(scheduler.scheduled.size(), 1u);
  StartGame(6.0f);
  ASSERT_EQ(scheduler.scheduled.size(), 2u);
  EXPECT_NE(scheduler.scheduled[1].unit, scheduler.scheduled[0].unit);
  // A start within the day stops the pending timer before scheduling anew.
  StartGame(6.0f);
  // Only the second timer is stopped. The first reminder had already been delivered and was closed
  // on the bus instead.
  EXPECT_EQ(scheduler.cancelled, std::vector<std::string>{scheduler.scheduled[1].unit});
  EXPECT_EQ(scheduler.scheduled.size(), 3u);
}

}  // namespace
}  // namespace voltrix
