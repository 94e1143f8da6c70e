/*
 * Checks the engine's clocks, the number of fixed steps per frame, and calls delayed with Invoke.
 * StepCounter counts its fixed steps and logs the calls it issues, so both amount and order can be
 * compared. The tests choose frame length and time scale so that game time divides into steps of
 * 0.02 s in a known way. The last test replaces the wall clock to get a known date.
 */
#include "fixture.h"

namespace voltrix::test {
namespace {

struct StepCounter : Component {
  VOLTRIX_COMPONENT(StepCounter)
  int fixedUpdates = 0;
  std::vector<std::string> log;
  void FixedUpdate() override {
    ++fixedUpdates;
    if (issueInStep) {
      // Zero-delay calls issued in the step run after its FixedUpdate pass, in issue order.
      Invoke("second", 0, [this] { log.push_back("second@" + std::to_string(fixedUpdates)); });
      Invoke("third", 0, [this] { log.push_back("third@" + std::to_string(fixedUpdates)); });
      // Cleared so the two calls are issued in one step only. The counter in their labels is read
      // when they run, which shows the step they ran in.
      issueInStep = false;
    }
  }
  bool issueInStep = false;
  void Reset() { log.push_back("Reset"); }
  // Ties the name to the method, which is what lets a test call Invoke("Reset", 0.06f) without
  // passing a function.
  void Awake() override { DefineOperation("Reset", &StepCounter::Reset); }
};

struct LateStep : Component {
  VOLTRIX_COMPONENT(LateStep)
  StepCounter* counter = nullptr;
  // The counter has to be set before the first step runs, as it is used here without a check.
  void FixedUpdate() override { counter->log.push_back("late FixedUpdate"); }
};

// expectedSteps is frames / fps * timeScale / 0.02. For 60 frames at 60 fps and 3.5x that is 3.5 /
// 0.02 = 175, and 30 frames at 30 fps give the same.
struct StepCase {
  float timeScale;
  float fps;
  int frames;
  int expectedSteps;
};

class FixedStepsPerFrame : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepsPerFrame, FollowScaledTime) {
  const StepCase c = GetParam();
  Engine engine;
  auto* counter = GameObject::Create("c")->AddComponent<StepCounter>();
  Time::SetTimeScale(c.timeScale);
  HeadlessDriver(engine, c.fps).RunFrames(c.frames);
  EXPECT_EQ(counter->fixedUpdates, c.expectedSteps);
  EXPECT_EQ(Time::FixedStepCount(), c.expectedSteps);
}

// 0.02 s steps. At 60 fps a frame is 0.8333 steps; at 3.5x, 2.9167 steps.
INSTANTIATE_TEST_SUITE_P(TimeScales, FixedStepsPerFrame,
                         ::testing::Values(StepCase{1.0f, 60, 60, 50}, StepCase{3.5f, 60, 60, 175},
                                           StepCase{0.0f, 60, 60, 0}, StepCase{1.0f, 50, 7, 7},
                                           StepCase{3.5f, 30, 30, 175}));

TEST_F(EngineTest, FixedStepBacklogIsCappedPerFrame) {
  auto* counter = GameObject::Create("c")->AddComponent<StepCounter>();
  Time::SetMaxFixedStepsPerFrame(5);
  engine.Frame(1.0f);  // 50 steps due
  // 1 s is 50 steps of 0.02 s, of which the cap lets 5 run. The other 45 are dropped, so the next
  // 0.02 s frame adds just one.
  EXPECT_EQ(counter->fixedUpdates, 5);
  engine.Frame(0.02f);  // the dropped backlog does not come back
  EXPECT_EQ(counter->fixedUpdates, 6);
}

TEST_F(EngineTest, ZeroDelayCallsFromAStepRunAfterItsFixedUpdatePassInIssueOrder) {
  auto* counter = GameObject::Create("c")->AddComponent<StepCounter>();
  auto* late = GameObject::Create("l")->AddComponent<LateStep>();
  late->counter = counter;
  // Takes step 1, so the steps of the measured frame are 2 and 3, matching the "@2" in the
  // expected log.
  Frames(1);
  counter->log.clear();
  counter->issueInStep = true;
  Time::SetTimeScale(2.0f);  // two steps in the next frame
  Frames(1);
  // After the whole pass of step 2 (the later component included), before step 3.
  EXPECT_EQ(counter->log, (std::vector<std::string>{"late FixedUpdate", "second@2", "third@2",
                                                    "late FixedUpdate"}));
}

TEST_F(EngineTest, DelayedCallsRunWhenDueInOrderAndCanBeCancelled) {
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  // At 0.02 s per frame, 0.04 is due in frame 2, 0.06 in frame 3 and 0.1 in frame 5. "b" and "a"
  // are due together and run in the order issued, not by name.
  c->Invoke("b", 0.1f, [c] { c->log.push_back("b"); });
  c->Invoke("a", 0.1f, [c] { c->log.push_back("a"); });
  c->Invoke("early", 0.04f, [c] { c->log.push_back("early"); });
  c->Invoke("Reset", 0.06f);
  c->Invoke("cancelled", 0.02f, [c] { c->log.push_back("cancelled"); });
  EXPECT_TRUE(c->IsInvoking("cancelled"));
  // Due in the very first frame, so the cancel has to come before any frame runs.
  c->CancelInvoke("cancelled");
  EXPECT_FALSE(c->IsInvoking("cancelled"));
  Frames(1);
  EXPECT_TRUE(c->log.empty());
  Frames(1);
  EXPECT_EQ(c->log, std::vector<std::string>{"early"});
  Frames(3);
  EXPECT_EQ(c->log, (std::vector<std::string>{"early", "Reset", "b", "a"}));
  EXPECT_FALSE(c->IsInvoking("a"));
}

TEST_F(EngineTest, DelayedCallsOfADestroyedOwnerNeverRun) {
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  bool ran = false;
  c->Invoke("x", 0.05f, [&ran] { ran = true; });
  Destroy(&c->gameObject());
  // 0.2 s, well past the 0.05 s delay, so the call would have run if its owner had lived.
  Frames(10);
  EXPECT_FALSE(ran);
}

TEST_F(EngineTest, TimeReadsTheFixedClockInsideASTep) {
  struct Probe : Component {
    float fixedDelta = 0, fixedTime = 0;
    void FixedUpdate() override {
      // Inside a step these read the fixed step's length and time. The test reads the same
      // functions again between frames, where they give the frame's values.
      fixedDelta = Time::DeltaTime();
      fixedTime = Time::GameTime();
    }
  };
  auto* p = GameObject::Create("p")->AddComponent<Probe>();
  Time::SetTimeScale(0.5f);
  HeadlessDriver(engine, 25).RunFrames(4);  // 0.04 s frames, 0.02 s game per frame
  EXPECT_FLOAT_EQ(p->fixedDelta, 0.02f);
  // Four frames of 0.04 s are 0.16 s real; at half scale that is 0.08 s of game time, or four
  // fixed steps.
  EXPECT_FLOAT_EQ(p->fixedTime, 0.08f);
  EXPECT_FLOAT_EQ(Time::GameTime(), 0.08f);
  EXPECT_FLOAT_EQ(Time::UnscaledTime(), 0.16f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.04f);
}

TEST_F(EngineTest, LocalDateComesFromTheInjectedClock) {
  // 2026-03-01 12:00:00 UTC; noon keeps the calendar day in every time zone from -11 to +11.
  const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1772366400));
  // Replaces the clock behind LocalNow, so the result doesn't depend on the day the test is run.
  Time::SetWallClock([noon] { return noon; });
  const LocalDateTime now = Time::LocalNow();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.dayOfWeek, 0);  // a Sunday
}

}  // namespace
}  // namespace voltrix::test
