#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the engine loop.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace voltrix {

/// What a suspended routine waits for.
enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, NextFixedStep, Condition };

/// A routine: write `Routine Name(args by value) { ... co_await NextFrame(); ... }` and start it
/// with Component::StartRoutine. Never a capturing lambda: captures dangle once it suspends.
class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    std::function<bool()> condition;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (handle) handle.destroy();
  }
  /// Gives up ownership of the coroutine frame (to the scheduler).
  Handle Release() { return std::exchange(handle, {}); }

 private:
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

/// A started routine; stale once the routine ends or is stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id(id) {}
  std::uint64_t Id() const { return id; }
  /// True while the routine has not ended or been stopped.
  bool Running() const;
  explicit operator bool() const { return Running(); }

 private:
  std::uint64_t id = 0;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().wait = kind;
    h.promise().wakeTime = seconds;
    h.promise().condition = std::move(condition);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame, after Update.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
/// Resumes at the end of this frame, after drawing.
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
/// Resumes after `seconds` of game time (scaled; never ends at time scale 0).
inline detail::WaitAwaiter WaitSeconds(float seconds) { return {WaitKind::GameSeconds, seconds, {}}; }
/// Resumes after `seconds` of real time, whatever the time scale.
inline detail::WaitAwaiter WaitRealSeconds(float seconds) {
  return {WaitKind::RealSeconds, seconds, {}};
}
/// Resumes after the next fixed step's FixedUpdate pass (after this one's, inside a step).
inline detail::WaitAwaiter NextFixedStep() { return {WaitKind::NextFixedStep, 0, {}}; }
/// Resumes in the first frame, after Update, in which the condition holds.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {WaitKind::Condition, 0, std::move(condition)};
}
/// Resumes once the other routine has ended.
inline detail::WaitAwaiter WaitForRoutine(RoutineHandle other) {
  return WaitUntil([other] { return !other.Running(); });
}

}  // namespace voltrix
