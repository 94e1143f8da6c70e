#pragma once
// Worker threads that re-simulate uploaded runs, each with the engine of its own thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/run_verifier.h"

namespace voltrix::server {

class VerifyPool {
 public:
  /// `workers` threads (at least 1); at most `maxQueued` runs wait for a worker.
  VerifyPool(int workers, std::size_t maxQueued);
  /// Finishes the runs already queued, then joins the workers.
  ~VerifyPool();
  VerifyPool(const VerifyPool&) = delete;
  VerifyPool& operator=(const VerifyPool&) = delete;

  /// Queues a job; empty when the queue is full (the caller answers "busy").
  template <class Job>
  std::optional<std::future<std::invoke_result_t<Job>>> Submit(Job job) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Job>()>>(std::move(job));
    auto result = task->get_future();
    if (!Push([task] { (*task)(); })) return std::nullopt;
    return result;
  }

  int Workers() const { return static_cast<int>(threads.size()); }

 private:
  bool Push(std::function<void()> job);
  void Work();

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t maxQueued;
  bool stopping = false;
  std::vector<std::thread> threads;
};

}  // namespace voltrix::server
