// Worker scheduling with short intervals.

#include "workers.h"

#include <atomic>

#include <gtest/gtest.h>

namespace zuno {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicWorkerTest, FirstRunNowOrAfterOneInterval) {
  std::atomic<int> immediate = 0, delayed = 0;
  {
    PeriodicWorker now(300ms, true, [&] { ++immediate; });
    PeriodicWorker later(300ms, false, [&] { ++delayed; });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(immediate, 1);
    EXPECT_EQ(delayed, 0);
  }
  EXPECT_LE(immediate, 1);  // stopped and joined before a second tick
}

TEST(PeriodicWorkerTest, RunsNeverOverlapAndLateTicksDoNotPileUp) {
  std::atomic<int> running = 0, overlaps = 0, runs = 0;
  {
    // Each run takes 3.5 intervals: without the no-pile-up rule, ticks would queue.
    PeriodicWorker worker(20ms, false, [&] {
      if (running++ > 0) ++overlaps;
      ++runs;
      std::this_thread::sleep_for(70ms);
      --running;
    });
    std::this_thread::sleep_for(400ms);
  }
  EXPECT_EQ(overlaps, 0);
  // Back-to-back runs of 70 ms: at most 400 / 70 + 1 of them, never one per tick (20).
  EXPECT_LE(runs, 7);
  EXPECT_GE(runs, 3);
}

}  // namespace
}  // namespace zuno
