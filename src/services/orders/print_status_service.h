#pragma once
// The queue of print reports for ZunoAdmin: kept in a file, sent on flush.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/json.h"
#include "services/admin/admin_client.h"

namespace zuno {

// One report: which kiosk's order was printed and when (UTC, whole seconds).
struct PrintStatusItem {
  int KioskNumber = 0;
  std::int64_t KioskOrderID = 0;
  std::string PrintedAt;
};

struct FlushResult {
  int sent = 0;
  int failed = 0;
};

class PrintStatusUploadService {
 public:
  PrintStatusUploadService(const std::filesystem::path& root, ClientSettings settings);

  void QueuePrintStatus(int kiosk_number, std::int64_t order_id);
  // Sends every queued report once; failures stay queued in their place.
  FlushResult FlushQueue();
  int GetPendingCount();

 private:
  Status sendPrintStatus(const PrintStatusItem& item) const;
  std::vector<PrintStatusItem> loadQueue() const;
  void saveQueue(const std::vector<PrintStatusItem>& items) const;

  AdminClient client_;
  std::filesystem::path queue_path_;
  // Held across a whole flush, so no report is lost between load and save.
  std::mutex mu_;
};

// Reads the settings and prints "Print status service initialized".
std::shared_ptr<PrintStatusUploadService> InitPrintStatusService(const std::filesystem::path& root,
                                                                 const Environment& env);

OrderedJson ToJson(const PrintStatusItem& item);

}  // namespace zuno
