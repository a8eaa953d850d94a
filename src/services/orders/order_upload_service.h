#pragma once
// Sends stored orders to ZunoAdmin: one at once after it is placed, and every
// order above a persisted cursor in batches.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/admin/admin_client.h"
#include "services/orders/order.h"

namespace zuno {

struct OrderUploadItem {
  std::int64_t KioskOrderID = 0;
  std::string ProductID;
  std::optional<std::vector<std::string>> CustomizedText;  // null when absent
  std::string CustomerName;                                 // left out when empty
  std::string CreatedAt;                                    // UTC, whole seconds
};

struct OrderUploadResponse {
  int Received = 0;
  int Duplicates = 0;
};

// The cursor file: the highest order id known to have reached ZunoAdmin.
struct OrderUploadState {
  std::int64_t LastUploadedID = 0;
  TimePoint LastUploadTime = ZeroTime();
};

class OrderUploadService {
 public:
  OrderUploadService(const std::filesystem::path& root, ClientSettings settings);

  Result<OrderUploadResponse> UploadPendingOrders();
  // Outcome only logged.
  void TryUploadOrder(const Order& order);
  OrderUploadState loadState() const;

  const SyncConfig& config() const { return client_.config(); }

 private:
  Result<std::vector<OrderUploadItem>> getPendingOrders(std::int64_t cursor) const;
  Result<OrderUploadResponse> uploadBatch(const std::vector<OrderUploadItem>& items) const;
  void saveState(std::int64_t cursor, const TimePoint& time) const;

  AdminClient client_;
  std::filesystem::path state_path_;
  std::filesystem::path db_path_;
  // Serialises every read-modify-write of the cursor.
  std::mutex cursor_mu_;
};

// Reads the settings and prints "Order upload service initialized".
std::shared_ptr<OrderUploadService> InitOrderUploadService(const std::filesystem::path& root,
                                                          const Environment& env);

OrderedJson ToJson(const OrderUploadItem& item);
std::string EncodeOrderUploadState(const OrderUploadState& state);

}  // namespace zuno
