#pragma once
// The process-wide service references. Handlers and workers take the current
// reference once per use; registration and reset swap them atomically.

#include <atomic>
#include <memory>

namespace zuno {

class HeartbeatService;
class KioskHealthService;
class OrderUploadService;
class PrintStatusUploadService;
class SyncService;

template <class T>
using ServiceRef = std::atomic<std::shared_ptr<T>>;

struct ServiceRegistry {
  ServiceRef<SyncService> sync;
  ServiceRef<HeartbeatService> heartbeat;
  ServiceRef<OrderUploadService> order_uploader;
  ServiceRef<KioskHealthService> kiosk_health;
  ServiceRef<PrintStatusUploadService> print_status;
};

}  // namespace zuno
