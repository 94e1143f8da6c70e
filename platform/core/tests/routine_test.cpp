/*
 * Covers coroutines owned by a component: when each kind of wait resumes, and what ends a routine
 * early. StartRoutine runs the body up to its first wait, and frames then resume it. The routines
 * write to the log of the Waiter that owns them, with a frame or step number where timing matters.
 * Tests read that log and RoutineHandle::Running to tell a finished or stopped routine from a
 * waiting one.
 */
#include "fixture.h"

namespace voltrix::test {
namespace {

struct Waiter : Component {
  VOLTRIX_COMPONENT(Waiter)
  std::vector<std::string> log;
  bool flag = false;
};

// The wait and the label are taken by value, so the coroutine keeps its own copies after the call
// that started it returns. The entry carries the frame of the resume: "next@1" means frame 1.
Routine WaitOnce(Waiter* self, detail::WaitAwaiter wait, std::string label) {
  co_await wait;
  self->log.push_back(label + "@" + std::to_string(Time::FrameCount()));
}

Routine LoopFixed(Waiter* self, int times) {
  for (int i = 0; i < times; ++i) {
    co_await NextFixedStep();
    self->log.push_back("fixed" + std::to_string(Time::FixedStepCount()));
  }
}

// Has no end of its own, so Running turns false only when something stops it.
Routine Forever(Waiter* self) {
  for (;;) {
    co_await NextFrame();
    self->log.push_back("tick");
  }
}

class RoutineTest : public EngineTest {
 protected:
  // Initialised after the EngineTest base, so the engine already exists when the object is
  // created.
  Waiter* waiter = GameObject::Create("w")->AddComponent<Waiter>();
};

TEST_F(RoutineTest, RunsAtOnceUntilTheFirstWait) {
  RoutineHandle h = waiter->StartRoutine(WaitOnce(waiter, NextFrame(), "next"));
  EXPECT_TRUE(h.Running());
  EXPECT_TRUE(waiter->log.empty());
  Frames(1);
  EXPECT_EQ(waiter->log, std::vector<std::string>{"next@1"});
  EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, GameSecondsFollowTheTimeScale) {
  // 0.5 s of game time at time scale 2 is 0.25 s of real time: 10 frames at 40 fps.
  HeadlessDriver fortyFps(engine, 40.0f);
  Time::SetTimeScale(2.0f);
  waiter->StartRoutine(WaitOnce(waiter, WaitSeconds(0.5f), "game"));
  waiter->StartRoutine(WaitOnce(waiter, WaitRealSeconds(0.5f), "real"));
  fortyFps.RunFrames(9);
  EXPECT_TRUE(waiter->log.empty());
  fortyFps.RunFrames(1);
  // Each frame is 0.025 s real and 0.05 s of game time, so the 0.5 s game wait ends in frame 10
  // and the real one in frame 20.
  EXPECT_EQ(waiter->log, std::vector<std::string>{"game@10"});
  EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), 0.25f);
  fortyFps.RunFrames(9);  // real waits ignore the scale: 20 frames of 0.025 s
  EXPECT_EQ(waiter->log.size(), 1u);
  fortyFps.RunFrames(1);
  EXPECT_EQ(waiter->log.back(), "real@20");
}

TEST_F(RoutineTest, GameSecondsNeverEndAtTimeScaleZero) {
  Time::SetTimeScale(0.0f);
  RoutineHandle game = waiter->StartRoutine(WaitOnce(waiter, WaitSeconds(0.1f), "game"));
  RoutineHandle real = waiter->StartRoutine(WaitOnce(waiter, WaitRealSeconds(0.1f), "real"));
  // 500 frames are 10 s of real time, far past the 0.1 s wait, yet game time has not moved.
  Frames(500);
  EXPECT_TRUE(game.Running());
  EXPECT_FALSE(real.Running());
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrame) {
  waiter->StartRoutine(WaitOnce(waiter, EndOfFrame(), "end"));
  Frames(1);
  EXPECT_EQ(waiter->log, std::vector<std::string>{"end@1"});
}

TEST_F(RoutineTest, FixedStepWaitResumesOncePerStep) {
  Time::SetTimeScale(3.0f);  // three steps per frame
  waiter->StartRoutine(LoopFixed(waiter, 4));
  Frames(1);
  EXPECT_EQ(waiter->log, (std::vector<std::string>{"fixed1", "fixed2", "fixed3"}));
  Frames(1);
  // The second frame also has three steps, but the loop ends after its fourth wait.
  EXPECT_EQ(waiter->log.size(), 4u);
}

TEST_F(RoutineTest, ConditionIsCheckedEveryFrame) {
  // A local copy of the member pointer, so the lambda can capture it by value without capturing
  // the test.
  Waiter* w = waiter;
  waiter->StartRoutine(WaitOnce(waiter, WaitUntil([w] { return w->flag; }), "cond"));
  Frames(3);
  EXPECT_TRUE(waiter->log.empty());
  waiter->flag = true;
  Frames(1);
  EXPECT_EQ(waiter->log, std::vector<std::string>{"cond@4"});
}

TEST_F(RoutineTest, StopOneOrAll) {
  RoutineHandle a = waiter->StartRoutine(Forever(waiter));
  RoutineHandle b = waiter->StartRoutine(WaitOnce(waiter, WaitSeconds(10), "b"));
  waiter->StopRoutine(a);
  EXPECT_FALSE(a.Running());
  EXPECT_TRUE(b.Running());
  Frames(2);
  // Routine a was stopped before its first tick, and b has had 0.04 s of its 10 s.
  EXPECT_TRUE(waiter->log.empty());
  waiter->StopAllRoutines();
  EXPECT_FALSE(b.Running());
}

TEST_F(RoutineTest, DisablingTheComponentKeepsRoutinesDeactivatingTheObjectStopsThem) {
  RoutineHandle h = waiter->StartRoutine(Forever(waiter));
  waiter->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(waiter->log.size(), 2u);
  EXPECT_TRUE(h.Running());
  waiter->gameObject().SetActive(false);
  EXPECT_FALSE(h.Running());
  waiter->gameObject().SetActive(true);
  Frames(2);
  // Still 2: activating the object again doesn't bring the stopped routine back.
  EXPECT_EQ(waiter->log.size(), 2u);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
  RoutineHandle h = waiter->StartRoutine(Forever(waiter));
  Destroy(&waiter->gameObject());
  Frames(1);
  EXPECT_FALSE(h.Running());
  Frames(2);  // nothing resumes into the freed component (the sanitizer build checks it)
}

// Deactivates its own object while running. The stop can't cut the body short between waits, so
// the next line still logs and the second wait is where it ends.
Routine StopsItself(Waiter* self) {
  co_await NextFrame();
  self->gameObject().SetActive(false);
  self->log.push_back("after deactivation");  // still runs to its next wait
  co_await NextFrame();
  self->log.push_back("never");
}

TEST_F(RoutineTest, ARoutineDeactivatingItsOwnObjectEndsAtItsNextWait) {
  RoutineHandle h = waiter->StartRoutine(StopsItself(waiter));
  Frames(3);
  EXPECT_EQ(waiter->log, std::vector<std::string>{"after deactivation"});
  EXPECT_FALSE(h.Running());
}

}  // namespace
}  // namespace voltrix::test
