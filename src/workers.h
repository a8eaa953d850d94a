#pragma once
// The five background workers (order upload, heartbeat, periodic sync,
// print-status flush, kiosk health) and the startup sync.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "services/registry.h"

namespace zuno {

// Runs a job at a fixed rate on its own thread. Runs never overlap; ticks
// missed while a run is busy do not pile up: at most one run follows a late
// one at once, and the schedule keeps its phase. Stopped and joined on destruction.
class PeriodicWorker {
 public:
  PeriodicWorker(std::chrono::milliseconds interval, bool run_first, std::function<void()> job);
  ~PeriodicWorker();
  PeriodicWorker(const PeriodicWorker&) = delete;
  PeriodicWorker& operator=(const PeriodicWorker&) = delete;

 private:
  void Loop(std::chrono::milliseconds interval, bool run_first);

  std::function<void()> job_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

struct WorkerIntervals {
  std::chrono::milliseconds order_upload = std::chrono::minutes(5);
  std::chrono::milliseconds heartbeat = std::chrono::minutes(1);
  std::chrono::milliseconds sync = std::chrono::minutes(5);
  std::chrono::milliseconds print_status = std::chrono::minutes(2);
  std::chrono::milliseconds kiosk_health = std::chrono::seconds(30);
};

// Starts the workers whose services exist, in their order, with their log lines.
std::vector<std::unique_ptr<PeriodicWorker>> StartWorkers(std::shared_ptr<ServiceRegistry> services,
                                                          const WorkerIntervals& intervals = {});

// The one-off sync before serving (ZUNO_SYNC_ON_STARTUP=true).
void runStartupSync(ServiceRegistry& services);

}  // namespace zuno
