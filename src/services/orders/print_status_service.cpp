/*
 * Keeps a file-backed queue of print events (kiosk number, order id, UTC time) and posts each one
 * to ZunoAdmin on flush. QueuePrintStatus appends under mu_, and FlushQueue sends every entry
 * under the same lock, then rewrites the file with only the failures. Because both hold mu_, an
 * append cannot be lost between a flush's read and its write. An empty queue is represented by the
 * file not existing.
 */
#include "services/orders/print_status_service.h"

#include <chrono>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/time_format.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace fs = std::filesystem;

OrderedJson ToJson(const PrintStatusItem& item) {
  OrderedJson j;
  j["kioskNumber"] = item.KioskNumber;
  j["kioskOrderId"] = item.KioskOrderID;
  j["printedAt"] = item.PrintedAt;
  return j;
}

PrintStatusUploadService::PrintStatusUploadService(const fs::path& root, ClientSettings settings)
    : client_(std::move(settings), {}), queue_path_(ResourcesDir(root) / "print-status-queue.json") {}

std::shared_ptr<PrintStatusUploadService> InitPrintStatusService(const fs::path& root,
                                                                 const Environment& env) {
  auto service = std::make_shared<PrintStatusUploadService>(root, PrintStatusSettings(root, env));
  LogLine("Print status service initialized");
  return service;
}

std::vector<PrintStatusItem> PrintStatusUploadService::loadQueue() const {
  auto text = ReadFile(queue_path_);
  // A missing or unreadable file counts as an empty queue.
  if (!text) return {};
  auto doc = ParseJson(*text);
  if (!doc || !doc->is_array()) return {};
  std::vector<PrintStatusItem> items;
  for (const auto& entry : *doc) {
    if (!entry.is_object()) return {};  // a damaged file counts as empty
    PrintStatusItem item;
    JsonFields f(entry, "queue item");
    f.Int("kioskNumber", item.KioskNumber);
    f.Int64("kioskOrderId", item.KioskOrderID);
    f.String("printedAt", item.PrintedAt);
    // An entry with a missing or mistyped member also empties the whole queue, not just that
    // entry.
    if (f.error()) return {};
    items.push_back(std::move(item));
  }
  return items;
}

void PrintStatusUploadService::saveQueue(const std::vector<PrintStatusItem>& items) const {
  if (items.empty()) {
    std::error_code ignored;
    // Removal errors are ignored; a leftover file would simply be read again on the next load.
    fs::remove(queue_path_, ignored);
    return;
  }
  OrderedJson list = OrderedJson::array();
  for (const auto& item : items) list.push_back(ToJson(item));
  if (auto written = WriteFileAtomic(queue_path_, ToJsonText(list, 2), 0644); !written) {
    Logf("Print status: failed to write queue file: {}", written.error().message);
  }
}

Status PrintStatusUploadService::sendPrintStatus(const PrintStatusItem& item) const {
  auto res = client_.Send(
      {.method = "POST", .path = "/api/kiosk/orders/print-status", .json_body = ToJsonText(ToJson(item))});
  if (!res) return std::unexpected(res.error());
  if (res->status != 200) return Fail("server returned status " + std::to_string(res->status));
  return {};
}

void PrintStatusUploadService::QueuePrintStatus(int kiosk_number, std::int64_t order_id) {
  std::lock_guard lock(mu_);
  // The time is taken when the event is queued, so a late flush still reports when the print was
  // recorded.
  auto now = TimePoint::FromSystemClock(std::chrono::system_clock::now());
  // Every append reloads and rewrites the whole file.
  auto items = loadQueue();
  items.push_back({kiosk_number, order_id, FormatRfc3339Seconds(now)});
  saveQueue(items);
  Logf("Print status: queued status for kiosk {} order {}", kiosk_number, order_id);
}

FlushResult PrintStatusUploadService::FlushQueue() {
  // Without a key, nothing is sent and the queue is left as it is.
  if (client_.config().APIKey.empty()) return {};
  std::lock_guard lock(mu_);
  auto items = loadQueue();
  if (items.empty()) return {};
  FlushResult result;
  std::vector<PrintStatusItem> kept;
  // Items are sent one by one, and a failure does not stop the rest. For example, with 3 items
  // where the second fails, the result is sent 2, failed 1, and the file then holds only the
  // second item.
  for (const auto& item : items) {
    if (auto sent = sendPrintStatus(item); sent) {
      ++result.sent;
    } else {
      ++result.failed;
      kept.push_back(item);
      Logf("Print status: failed to send kiosk {} order {}: {}", item.KioskNumber, item.KioskOrderID,
           sent.error().message);
    }
  }
  // An empty kept list deletes the file.
  saveQueue(kept);
  return result;
}

int PrintStatusUploadService::GetPendingCount() {
  std::lock_guard lock(mu_);
  // Counts by reading the file, so a damaged queue reports 0.
  return static_cast<int>(loadQueue().size());
}

}  // namespace zuno
