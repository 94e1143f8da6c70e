/*
 * Gives static access to the clocks and step settings held in the one engine state. Nothing is
 * cached here: each getter reads that state when called, and a setter writes straight to it, so
 * the next read sees the stored value. LocalNow turns a wall clock into calendar fields instead.
 */
#include "platform/core/time.h"

#include <ctime>

#include "platform/core/engine_state.h"

namespace voltrix {

namespace {
Engine::Impl& State() { return Engine::Get().State(); }
}  // namespace

float Time::GameTime() { return static_cast<float>(State().Now()); }
float Time::UnscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::DeltaTime() {
  const Engine::Impl& s = State();
  return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  assert(seconds > 0 && "the fixed step must be positive");
  State().fixedDeltaTime = seconds;
}
int Time::MaxFixedStepsPerFrame() { return State().maxFixedSteps; }
// Values below 1 are stored as 1, so 0 and -3 both become 1.
void Time::SetMaxFixedStepsPerFrame(int steps) { State().maxFixedSteps = steps < 1 ? 1 : steps; }
void Time::StepFixed() { State().requestedSteps++; }
float Time::TimeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = scale < 0 ? 0 : scale; }
float Time::TimeSinceLevelLoad() {
  // Subtracting before the cast keeps the two times from each being rounded to float first.
  return static_cast<float>(State().Now() - State().levelLoadTime);
}
float Time::RealtimeSinceStartup() { return static_cast<float>(State().realTime); }
long Time::FrameCount() { return State().frameCount; }
long Time::FixedStepCount() { return State().fixedStepCount; }
bool Time::InFixedStep() { return State().inFixedStep; }

LocalDateTime Time::LocalNow() {
  const Engine::Impl& s = State();
  // An empty std::function tests false, so the system clock serves while no clock is set.
  const auto now = s.wallClock ? s.wallClock() : std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // std::tm counts years from 1900 and months and days of the year from 0: tm_year 124, tm_mon 0
  // and tm_yday 0 become 2024, 1 and 1. tm_wday already has Sunday as 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     local.tm_wday, local.tm_yday + 1};
}

void Time::SetWallClock(WallClock clock) { State().wallClock = std::move(clock); }
int Time::TargetFrameRate() { return State().targetFrameRate; }
void Time::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate = framesPerSecond; }

}  // namespace voltrix
