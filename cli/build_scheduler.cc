/*
 * Spreads builds over worker threads while the calling thread hands the results on in order.
 * Workers draw indexes from one atomic counter, so no item is built twice, and each raises its
 * item's flag under the mutex. The caller waits for the flags in turn and joins the workers last.
 */
#include "cli/build_scheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

void BuildInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& build,
                  const std::function<void(size_t)>& finished) {
  unsigned threads = static_cast<unsigned>(std::min<size_t>(jobs, count));
  // One item, or one job: built on this thread, as a single build always was.
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      build(i);
      finished(i);
    }
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  std::vector<bool> ready(count, false);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) {
      build(i);
      std::lock_guard<std::mutex> lock(mutex);
      ready[i] = true;
      done.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  for (size_t i = 0; i < count; ++i) {
    {
      // The lock ends with this block, so a slow finished() does not stop workers from reporting.
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[i]; });
    }
    finished(i);
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace cli
