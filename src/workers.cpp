/*
 * Runs the background service jobs on their own threads. Each PeriodicWorker owns one thread that
 * loops on a schedule until its destructor stops it. Every wraps a job so that each run fetches
 * the current service from the shared ServiceRegistry. StartWorkers builds one worker per service
 * registered at start-up. runStartupSync runs one sync on the calling thread.
 */
#include "workers.h"

#include "platform/log.h"
#include "services/catalogue/sync_service.h"
#include "services/health/kiosk_health_service.h"
#include "services/heartbeat/heartbeat_service.h"
#include "services/orders/order_upload_service.h"
#include "services/orders/print_status_service.h"

namespace zuno {

using Clock = std::chrono::steady_clock;

PeriodicWorker::PeriodicWorker(std::chrono::milliseconds interval, bool run_first, std::function<void()> job)
    : job_(std::move(job)), thread_([this, interval, run_first] { Loop(interval, run_first); }) {}

PeriodicWorker::~PeriodicWorker() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PeriodicWorker::Loop(std::chrono::milliseconds interval, bool run_first) {
  // With run_first the first job runs immediately on the worker thread, and the schedule counts
  // from the end of that run.
  if (run_first) job_();
  auto next = Clock::now() + interval;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      // wait_until returns true only when stopped; reaching next returns false and runs the job.
      if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    }
    job_();
    next += interval;
    auto now = Clock::now();
    // Late: one run at once (the latest missed tick), then back on the phase.
    if (next <= now) next += (now - next) / interval * interval;
  }
}

namespace {

template <class T>
using Job = std::function<void(T&)>;

// A worker that takes the service current at each run, and skips runs while there is none.
template <class T>
std::unique_ptr<PeriodicWorker> Every(std::chrono::milliseconds interval, bool run_first,
                                      std::shared_ptr<ServiceRegistry> services, ServiceRef<T> ServiceRegistry::*ref,
                                      Job<T> job) {
  return std::make_unique<PeriodicWorker>(interval, run_first, [services, ref, job = std::move(job)] {
    // The shared_ptr loaded here keeps the service alive for the whole job even if the registry
    // entry is swapped or reset meanwhile; an empty entry skips the run.
    if (auto service = ((*services).*ref).load()) job(*service);
  });
}

}  // namespace

std::vector<std::unique_ptr<PeriodicWorker>> StartWorkers(std::shared_ptr<ServiceRegistry> services,
                                                          const WorkerIntervals& iv) {
  std::vector<std::unique_ptr<PeriodicWorker>> workers;
  // A service absent at this call gets no worker, and registering it later does not start one.
  if (services->order_uploader.load()) {
    workers.push_back(Every<OrderUploadService>(iv.order_upload, false, services, &ServiceRegistry::order_uploader,
                                                [](OrderUploadService& s) {
                                                  auto r = s.UploadPendingOrders();
                                                  if (!r) Logf("Order uploader: {}", r.error().message);
                                                  else if (r->Received > 0)
                                                    Logf("Order uploader: uploaded {} orders ({} duplicates)",
                                                         r->Received, r->Duplicates);
                                                }));
    LogLine("Order uploader: started (every 5 minutes)");
  } else {
    LogLine("Order uploader: service not configured, skipping");
  }
  if (services->heartbeat.load()) {
    // run_first is true here, so the first heartbeat goes out as soon as the worker starts.
    workers.push_back(Every<HeartbeatService>(iv.heartbeat, true, services, &ServiceRegistry::heartbeat,
                                              [](HeartbeatService& s) {
                                                if (auto st = s.SendHeartbeat(); !st)
                                                  Logf("Heartbeat: {}", st.error().message);
                                              }));
    LogLine("Heartbeat: started (every 1 minute)");
  } else {
    LogLine("Heartbeat: service not configured, skipping");
  }
  // The sync and kiosk health workers log nothing when their service is absent.
  if (services->sync.load()) {
    workers.push_back(Every<SyncService>(iv.sync, false, services, &ServiceRegistry::sync, [](SyncService& s) {
      s.Sync();
      (void)s.SyncOrderKiosks();
    }));
    LogLine("Periodic sync: started (every 5 minutes)");
  }
  if (services->print_status.load()) {
    workers.push_back(Every<PrintStatusUploadService>(iv.print_status, false, services, &ServiceRegistry::print_status,
                                                      [](PrintStatusUploadService& s) {
                                                        FlushResult r = s.FlushQueue();
                                                        if (r.sent > 0 || r.failed > 0)
                                                          Logf("Print status flusher: sent {}, failed {}", r.sent,
                                                               r.failed);
                                                      }));
    LogLine("Print status flusher: started (every 2 minutes)");
  } else {
    LogLine("Print status flusher: service not configured, skipping");
  }
  if (services->kiosk_health.load()) {
    workers.push_back(Every<KioskHealthService>(iv.kiosk_health, true, services, &ServiceRegistry::kiosk_health,
                                                [](KioskHealthService& s) { s.CheckAll(); }));
    LogLine("Kiosk health checker: started (every 30 seconds)");
  }
  return workers;
}

void runStartupSync(ServiceRegistry& services) {
  LogLine("Running startup sync...");
  auto sync = services.sync.load();
  if (!sync) {
    LogLine("Sync service not configured, skipping startup sync");
    return;
  }
  // Runs on the caller's thread and blocks until the sync ends; a failure is logged and the cached
  // manifest stays in use.
  SyncResult r = sync->Sync();
  if (r.Error) {
    Logf("Startup sync failed: {}", r.Error->message);
    LogLine("Continuing with cached manifest...");
    return;
  }
  Logf("Startup sync completed: {} assets total, {} updated", r.AssetsTotal, r.AssetsUpdated);
}

}  // namespace zuno
