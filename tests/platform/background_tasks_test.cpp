/*
 * Checks that a BackgroundTasks object waits for every task it started before its destruction
 * finishes.
 */
#include "platform/background_tasks.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(BackgroundTasks, EveryTaskEndsBeforeItsOwner) {
  std::atomic<int> done = 0;
  {
    BackgroundTasks tasks;
    for (int i = 0; i < 20; ++i) {
      tasks.Run([&done, i] {
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
        ++done;
      });
    }
  }
  // All twenty increments are seen only if leaving the inner scope waited for each task, including
  // the ones still sleeping.
  EXPECT_EQ(done, 20);
}

}  // namespace
}  // namespace zuno
