#pragma once
// The order store: one SQLite table in resources/orders.db, opened per call.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "services/orders/order.h"

namespace zuno {

// The exact text of GetOrder's error when no row has the id.
inline constexpr std::string_view kOrderNotFound = "order not found";

class OrderService {
 public:
  explicit OrderService(std::filesystem::path db_path) : db_path_(std::move(db_path)) {}

  // Creates the directory, file and table on first use.
  Result<Order> CreateOrder(const std::string& product_id,
                            const std::optional<std::vector<std::string>>& lines,
                            const std::string& customer_name) const;
  // Newest first; nothing (not an empty list) when the table is empty.
  Result<std::optional<std::vector<Order>>> GetOrders() const;
  Result<Order> GetOrder(std::int64_t id) const;

  const std::filesystem::path& path() const { return db_path_; }

 private:
  std::filesystem::path db_path_;
};

// resources/orders.db below the data root.
std::filesystem::path OrdersDbPath(const std::filesystem::path& root);

// The lines column: a JSON array of strings, or nothing for an empty or
// unreadable column.
std::optional<std::vector<std::string>> DecodeLines(const std::string& column);

}  // namespace zuno
