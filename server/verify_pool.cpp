/*
 * Runs queued jobs on a fixed set of threads. A push adds to a bounded queue under the mutex and
 * wakes one worker, which takes the oldest job; destruction raises the stop flag, and the workers
 * empty the queue before they are joined.
 */
#include "server/verify_pool.h"

#include <algorithm>

namespace voltrix::server {

VerifyPool::VerifyPool(int workers, std::size_t maxQueued) : maxQueued(maxQueued) {
  for (int i = 0; i < std::max(1, workers); ++i) threads.emplace_back([this] { Work(); });
}

VerifyPool::~VerifyPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  for (std::thread& thread : threads) thread.join();
}

bool VerifyPool::Push(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (stopping || queue.size() >= maxQueued) return false;
    queue.push_back(std::move(job));
  }
  wake.notify_one();
  return true;
}

void VerifyPool::Work() {
  const KeptRunBench bench;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      // Queued runs are finished even while stopping: their uploaders are waiting for them.
      if (queue.empty()) return;
      job = std::move(queue.front());
      queue.pop_front();
    }
    // Runs with the mutex released, so a long job holds up neither Push nor the other workers.
    job();
  }
}

}  // namespace voltrix::server
