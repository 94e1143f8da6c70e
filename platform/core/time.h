#pragma once
// Game time as the components read it.
#include <chrono>
#include <functional>

namespace voltrix {

/// The local calendar date and time of day.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  ///< month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 4;  ///< 0 = Sunday
  int dayOfYear = 1;  ///< 1..366
};

/// Source of wall-clock time for the local date (tests inject their own).
using WallClock = std::function<std::chrono::system_clock::time_point()>;

/// Time of the running engine. Inside a fixed step, GameTime and DeltaTime read the fixed clock.
class Time {
 public:
  /// Seconds of game time (scaled) since start.
  static float GameTime();
  /// Seconds since start, ignoring the time scale (the frame clock, not the wall clock).
  static float UnscaledTime();
  /// Seconds of game time this frame (the fixed step inside a fixed step).
  static float DeltaTime();
  static float UnscaledDeltaTime();
  /// The fixed step in seconds of game time; it never changes during a run.
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  /// Most fixed steps run in one frame; the rest of the backlog is dropped.
  static int MaxFixedStepsPerFrame();
  static void SetMaxFixedStepsPerFrame(int steps);
  /// Runs one more fixed step in the next frame whatever the time scale, so a paused game
  /// (time scale 0) can be stepped; its game time advances by the step.
  static void StepFixed();
  static float TimeScale();
  static void SetTimeScale(float scale);
  /// Seconds of game time since the main scene was (re)loaded.
  static float TimeSinceLevelLoad();
  /// Seconds of real time since start (the driver's clock: virtual when headless).
  static float RealtimeSinceStartup();
  /// Frames since start.
  static long FrameCount();
  /// Fixed steps since start.
  static long FixedStepCount();
  /// True while a fixed step runs.
  static bool InFixedStep();
  /// The local date and time, from the wall clock (or the one a test set).
  static LocalDateTime LocalNow();
  static void SetWallClock(WallClock clock);
  /// Frames per second the window driver aims for; 0 or less means as the display allows.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace voltrix
