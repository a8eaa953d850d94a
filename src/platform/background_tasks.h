#pragma once
// Work a request starts and does not wait for. Every task is joined before
// its owner goes away, so none outlives the files and services it uses.

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace zuno {

class BackgroundTasks {
 public:
  BackgroundTasks() = default;
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;
  ~BackgroundTasks() { Wait(); }

  void Run(std::function<void()> task);
  // Until every task started so far has ended.
  void Wait();

 private:
  void JoinFinished();

  std::mutex mu_;
  struct Task {
    std::thread thread;
    bool done = false;
  };
  std::list<Task> tasks_;
};

}  // namespace zuno
