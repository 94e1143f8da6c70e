/*
 * Checks how a run that gets nowhere is timed, declared failed and ended, and how a manual stop
 * clears that state. Both tests shorten the tracker's two delays, open the screen, queue a long
 * brake, click start and step frames until the failure shows. One then lets the message time run
 * out, the other stops first and plays again.
 */
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

class Tracker : public LevelScreen {};

TEST_F(Tracker, ShowsTheRunTimeAndFailsACarThatStandsStillTooLong) {
  tracker->stillFailTime = 0.5f;
  tracker->failedMessageTime = 1.0f;
  Open();
  Add(3, 5.0f);  // a brake: the car, released, drops and stands still
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(10);
  EXPECT_EQ(tracker->timeDisplay->text, "0.20s");
  EXPECT_EQ(tracker->timer, code->timer);
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->failed; }, 200));
  EXPECT_TRUE(tracker->failedMessage->ActiveSelf());
  EXPECT_EQ(tracker->failedReason->text, "Failed To Complete Level");
  EXPECT_TRUE(code->playProgram);
  // Ten frames showed 0.20s, so 45 last 0.9 s, short of the 1 s message time; ten more cross it.
  driver.RunFrames(45);  // the banner stays for its time, then the run ends
  EXPECT_TRUE(code->playProgram);
  driver.RunFrames(10);
  EXPECT_FALSE(code->playProgram);
  EXPECT_FALSE(tracker->failedMessage->ActiveSelf());
  EXPECT_FALSE(code->currentVehicle);
}

TEST_F(Tracker, StoppingCancelsAPendingFailure) {
  tracker->stillFailTime = 0.1f;
  tracker->failedMessageTime = 1.0f;
  Open();
  Add(3, 5.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->failed; }, 200));
  stopButton->Click();
  EXPECT_FALSE(tracker->failedMessage->ActiveSelf());
  EXPECT_FALSE(tracker->IsInvoking("Failed"));
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  driver.RunFrames(2);
  EXPECT_FALSE(tracker->failed);  // a new watch starts clean
}

}  // namespace
}  // namespace voltrix::test
