/*
 * Checks the promises of BuildInOrder: one build per item, results in order, and no extra thread
 * for a single job or item. The first test runs a table of sizes and records who built what. The
 * second forces an early finish out of order, so the ordering does not depend on lucky timing.
 */
#include "cli/build_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {
namespace {

TEST(BuildScheduler, EachItemIsBuiltOnceAndHandedOnInOrderAfterItsBuild) {
  const struct {
    size_t count;
    // Covers no items, a single one, a single job, more jobs than items, and many items over few
    // threads.
    unsigned jobs;
  } kCases[] = {{0, 4}, {1, 4}, {5, 1}, {5, 2}, {3, 8}, {40, 3}};
  for (const auto& c : kCases) {
    std::vector<std::atomic<int>> built(c.count);
    std::vector<size_t> order;
    std::vector<std::thread::id> builders(c.count);
    BuildInOrder(
        c.count, c.jobs,
        [&](size_t i) {
          builders[i] = std::this_thread::get_id();
          built[i] += 1;
        },
        [&](size_t i) {
          EXPECT_EQ(1, built[i].load()) << "item " << i;
          order.push_back(i);
        });
    std::vector<size_t> expected;
    for (size_t i = 0; i < c.count; ++i) expected.push_back(i);
    EXPECT_EQ(expected, order) << c.count << " items, " << c.jobs << " jobs";
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(1, built[i].load()) << "item " << i;
    // One job or one item: no thread of its own.
    if (c.count == 1 || c.jobs == 1) {
      for (std::thread::id builder : builders) EXPECT_EQ(std::this_thread::get_id(), builder);
    }
  }
}

TEST(BuildScheduler, AnItemBuiltEarlyWaitsForTheOnesBeforeIt) {
  // Item 0 is held until item 2 is built: 1 and 2 must still be handed on after 0.
  std::mutex mutex;
  std::condition_variable changed;
  bool lastBuilt = false;
  std::vector<size_t> order;
  BuildInOrder(
      3, 3,
      [&](size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting releases the mutex, so the other workers can build items 1 and 2. With one job
        // this would hang, as item 2 would come after item 0 on the same thread.
        if (i == 0) changed.wait(lock, [&] { return lastBuilt; });
        if (i == 2) lastBuilt = true;
        changed.notify_all();
      },
      [&](size_t i) { order.push_back(i); });
  EXPECT_EQ((std::vector<size_t>{0, 1, 2}), order);
}

}  // namespace
}  // namespace cli
