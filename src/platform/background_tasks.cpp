/*
 * Runs each task on its own thread, kept in a list. `Run` first joins threads whose tasks have
 * finished, and `Wait`, which the destructor also calls, joins every thread.
 */
#include "platform/background_tasks.h"

namespace zuno {

void BackgroundTasks::Run(std::function<void()> task) {
  JoinFinished();
  std::lock_guard lock(mu_);
  Task& slot = tasks_.emplace_back();
  // `slot` stays valid because list elements never move when others are added or spliced away.
  slot.thread = std::thread([this, &slot, task = std::move(task)] {
    task();
    std::lock_guard lock(mu_);
    slot.done = true;
  });
}

void BackgroundTasks::JoinFinished() {
  std::list<Task> finished;
  {
    std::lock_guard lock(mu_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      auto next = std::next(it);
      if (it->done) finished.splice(finished.end(), tasks_, it);
      it = next;
    }
  }
  for (auto& t : finished) t.thread.join();
}

void BackgroundTasks::Wait() {
  std::list<Task> all;
  {
    std::lock_guard lock(mu_);
    all.swap(tasks_);
  }
  for (auto& t : all) t.thread.join();
}

}  // namespace zuno
