/*
 * Uploads stored orders to ZunoAdmin and tracks a cursor holding the highest order id known to
 * have been uploaded. The cursor lives in a JSON state file under resources. UploadPendingOrders
 * reads the cursor, selects every later row from orders.db, posts them as one batch and moves the
 * cursor to the batch's highest id. TryUploadOrder posts a single order and advances the cursor by
 * one step at most. Both read-modify-write the cursor under cursor_mu_, so neither can lower what
 * the other has written.
 */
#include "services/orders/order_upload_service.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/sqlite.h"
#include "services/config/kiosk_config.h"
#include "services/orders/order_service.h"

namespace zuno {

namespace fs = std::filesystem;

OrderedJson ToJson(const OrderUploadItem& item) {
  OrderedJson j;
  j["kioskOrderId"] = item.KioskOrderID;
  j["productId"] = item.ProductID;
  j["customizedText"] = LinesToJson(item.CustomizedText);
  if (!item.CustomerName.empty()) j["customerName"] = item.CustomerName;
  // CreatedAt is already formatted text and is passed through as given.
  j["createdAt"] = item.CreatedAt;
  return j;
}

std::string EncodeOrderUploadState(const OrderUploadState& state) {
  OrderedJson j;
  j["lastUploadedId"] = state.LastUploadedID;
  j["lastUploadTime"] = FormatRfc3339(state.LastUploadTime);
  return ToJsonText(j, 2);
}

OrderUploadService::OrderUploadService(const fs::path& root, ClientSettings settings)
    : client_(std::move(settings), {}),
      state_path_(ResourcesDir(root) / "order-upload-state.json"),
      db_path_(OrdersDbPath(root)) {}

std::shared_ptr<OrderUploadService> InitOrderUploadService(const fs::path& root, const Environment& env) {
  auto service = std::make_shared<OrderUploadService>(root, OrderUploadSettings(root, env));
  LogLine("Order upload service initialized");
  return service;
}

OrderUploadState OrderUploadService::loadState() const {
  OrderUploadState state;
  auto text = ReadFile(state_path_);
  // A missing or malformed file, or any bad member, gives the default cursor 0, which makes the
  // next batch resend every stored order.
  if (!text) return state;
  auto doc = ParseJson(*text);
  if (!doc || !doc->is_object()) return state;
  OrderUploadState read;
  JsonFields f(*doc, "state");
  f.Int64("lastUploadedId", read.LastUploadedID);
  f.Time("lastUploadTime", read.LastUploadTime);
  return f.error() ? state : read;
}

void OrderUploadService::saveState(std::int64_t cursor, const TimePoint& time) const {
  std::string text = EncodeOrderUploadState({cursor, time});
  // A failed write is only logged; the cursor then stays where it was, and the same orders are
  // selected again next time.
  if (auto written = WriteFileAtomic(state_path_, text, 0644); !written) {
    Logf("Order upload: failed to write state file: {}", written.error().message);
  }
}

Result<std::vector<OrderUploadItem>> OrderUploadService::getPendingOrders(std::int64_t cursor) const {
  std::vector<OrderUploadItem> items;
  std::error_code ec;
  // When there is no database file, or its existence cannot be checked, an empty list is returned
  // rather than an error.
  if (!fs::exists(db_path_, ec)) return items;
  auto db = Database::Open(db_path_, Database::Mode::kReadWrite);
  if (!db) return std::unexpected(db.error());
  auto stmt = db->Prepare(
      "SELECT id, product_id, customized_text, customer_name, created_at FROM orders "
      "WHERE id > ? ORDER BY id ASC");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto bound = stmt->Bind(1, cursor); !bound) return std::unexpected(bound.error());
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    OrderUploadItem item;
    item.KioskOrderID = stmt->ColumnInt64(0);
    item.ProductID = stmt->ColumnText(1).value_or("");
    std::string lines = stmt->ColumnText(2).value_or("");
    // An empty column is an absent list; an unreadable one an empty list.
    if (!lines.empty()) item.CustomizedText = DecodeLines(lines).value_or(std::vector<std::string>{});
    item.CustomerName = stmt->ColumnText(3).value_or("");
    item.CreatedAt =
        FormatRfc3339Seconds(ParseStoredTime(stmt->ColumnText(4).value_or("")).value_or(LocalNow()));
    items.push_back(std::move(item));
  }
  return items;
}

Result<OrderUploadResponse> OrderUploadService::uploadBatch(const std::vector<OrderUploadItem>& items) const {
  OrderedJson list = OrderedJson::array();
  for (const auto& item : items) list.push_back(ToJson(item));
  OrderedJson body;
  body["orders"] = std::move(list);
  auto res = client_.Send({.method = "POST", .path = "/api/kiosk/orders", .json_body = ToJsonText(body)});
  if (!res) return std::unexpected(res.error());
  // Any status other than 200 fails the batch, and the cursor is left unchanged.
  if (res->status != 200) return Fail("server returned status " + std::to_string(res->status));
  auto doc = ParseJson(res->body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("upload response: expected an object, got " + DescribeJsonValue(*doc));
  OrderUploadResponse answer;
  JsonFields f(*doc, "upload response");
  f.Int("received", answer.Received);
  f.Int("duplicates", answer.Duplicates);
  if (f.error()) return std::unexpected(*f.error());
  return answer;
}

Result<OrderUploadResponse> OrderUploadService::UploadPendingOrders() {
  // Without a key, nothing is read or sent.
  if (client_.config().APIKey.empty()) return Fail("no API key configured");
  std::int64_t cursor = loadState().LastUploadedID;
  auto pending = getPendingOrders(cursor);
  if (!pending) return Fail("failed to get pending orders", pending.error());
  // An empty selection returns zero counts without contacting the server.
  if (pending->empty()) return OrderUploadResponse{};
  auto answer = uploadBatch(*pending);
  if (!answer) return Fail("failed to upload orders", answer.error());
  // Orders sent by immediate uploads meanwhile may have moved the cursor on;
  // it never moves back.
  std::lock_guard lock(cursor_mu_);
  std::int64_t highest = pending->back().KioskOrderID;
  std::int64_t now_cursor = loadState().LastUploadedID;
  // For example, if ids 5 to 9 were sent while an immediate upload already set the cursor to 10,
  // max(9, 10) keeps it at 10.
  saveState(std::max(highest, now_cursor), LocalNow());
  return answer;
}

void OrderUploadService::TryUploadOrder(const Order& order) {
  if (client_.config().APIKey.empty()) return;
  OrderUploadItem item{order.ID, order.ProductID, order.CustomizedText, order.CustomerName,
                       FormatRfc3339Seconds(order.CreatedAt)};
  auto answer = uploadBatch({item});
  if (!answer) {
    Logf("Order upload: failed to upload order {}: {}", order.ID, answer.error().message);
    return;
  }
  // A reply reporting no order received leaves the cursor alone, even though the request
  // succeeded.
  if (answer->Received < 1) return;
  {
    // Only the step from the order just below: an older order whose own upload
    // failed must stay above the cursor for the next batch.
    std::lock_guard lock(cursor_mu_);
    // For example, cursor 6 with order 7 moves the cursor to 7, while cursor 5 with order 7 leaves
    // it at 5, so order 6 goes out in the next batch.
    if (loadState().LastUploadedID == order.ID - 1) saveState(order.ID, LocalNow());
  }
  Logf("Order upload: uploaded order {}", order.ID);
}

}  // namespace zuno
