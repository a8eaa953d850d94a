/*
 * Stores orders in one SQLite table and reads them back, with each call opening its own
 * connection. CreateOrder opens in create mode and builds the directory, file and table when they
 * are missing. GetOrders and GetOrder open read-write only, so they fail when the file does not
 * exist. Lines are stored as compact JSON array text and created_at as a local time with its zone;
 * DecodeRow turns a row back into an Order, filling defaults for empty columns.
 */
#include "services/orders/order_service.h"

#include <mutex>

#include "platform/files.h"
#include "platform/sqlite.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace fs = std::filesystem;

namespace {

// created_at has a default, but insertOrder always supplies its own value.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS orders ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "product_id TEXT NOT NULL, "
    "customized_text TEXT, "
    "customer_name TEXT, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP)";

constexpr std::string_view kSelectColumns =
    "SELECT id, product_id, customized_text, customer_name, created_at FROM orders";

Result<Database> initializeDatabase(const fs::path& path) {
  if (auto made = MakeDirs(path.parent_path()); !made) {
    return Fail("failed to create resources directory", made.error());
  }
  auto db = Database::Open(path, Database::Mode::kReadWriteCreate);
  if (!db) return Fail("failed to open database", db.error());
  if (auto created = db->Exec(kCreateTable); !created) {
    return Fail("failed to create tables", created.error());
  }
  return db;
}

Result<Database> openDatabase(const fs::path& path) {
  std::error_code ec;
  // If the existence check itself errors (ec set), control falls through to Open, which reports
  // its own failure.
  if (!fs::exists(path, ec) && !ec) return Fail("database does not exist");
  auto db = Database::Open(path, Database::Mode::kReadWrite);
  if (!db) return Fail("failed to open database", db.error());
  return db;
}

Result<std::int64_t> insertOrder(Database& db, const std::string& product_id,
                                 const std::optional<std::vector<std::string>>& lines,
                                 const std::string& customer_name) {
  std::string lines_text;
  // Absent and empty lines are both stored as an empty string, so the table cannot tell them
  // apart. Invalid UTF-8 is replaced during the compact dump rather than failing it.
  if (lines && !lines->empty()) lines_text = Json(*lines).dump(-1, ' ', false, Json::error_handler_t::replace);
  ZonedNow now = LocalNowWithZone();
  auto stmt = db.Prepare(
      "INSERT INTO orders (product_id, customized_text, customer_name, created_at) VALUES (?, ?, ?, ?)");
  if (!stmt) return Fail("failed to insert order", stmt.error());
  Status bound = stmt->Bind(1, product_id);
  if (bound) bound = stmt->Bind(2, lines_text);
  // An empty customer name is stored as NULL.
  if (bound) bound = customer_name.empty() ? stmt->BindNull(3) : stmt->Bind(3, customer_name);
  if (bound) bound = stmt->Bind(4, FormatStoredTime(now.time, now.zone));
  if (!bound) return Fail("failed to insert order", bound.error());
  if (auto done = stmt->Step(); !done) return Fail("failed to insert order", done.error());
  return db.LastInsertRowId();
}

Order DecodeRow(const Statement& row) {
  Order order;
  order.ID = row.ColumnInt64(0);
  order.ProductID = row.ColumnText(1).value_or("");
  // An empty or unreadable column reads back as an empty list, never as absent.
  order.CustomizedText = DecodeLines(row.ColumnText(2).value_or("")).value_or(std::vector<std::string>{});
  order.CustomerName = row.ColumnText(3).value_or("");
  // A timestamp that does not parse is replaced by the time of reading.
  order.CreatedAt = ParseStoredTime(row.ColumnText(4).value_or("")).value_or(LocalNow());
  return order;
}

}  // namespace

fs::path OrdersDbPath(const fs::path& root) { return ResourcesDir(root) / "orders.db"; }

std::optional<std::vector<std::string>> DecodeLines(const std::string& column) {
  if (column.empty()) return std::nullopt;
  auto doc = ParseJson(column);
  if (!doc) return std::nullopt;
  return LinesFromJson(*doc);
}

Result<Order> OrderService::CreateOrder(const std::string& product_id,
                                        const std::optional<std::vector<std::string>>& lines,
                                        const std::string& customer_name) const {
  // Writers of this process queue here rather than in SQLite's busy handler,
  // whose growing sleeps can starve one writer for seconds under load.
  static std::mutex writers;
  // The lock is held across open, table creation and insert, so two creations in this process
  // never overlap.
  std::lock_guard lock(writers);
  auto db = initializeDatabase(db_path_);
  if (!db) return Fail("database initialization failed", db.error());
  auto id = insertOrder(*db, product_id, lines, customer_name);
  if (!id) return Fail("failed to save order", id.error());
  // The returned order carries the caller's lines as given and a separate LocalNow reading, which
  // can differ slightly from the created_at string just stored.
  return Order{*id, product_id, lines, customer_name, LocalNow()};
}

Result<std::optional<std::vector<Order>>> OrderService::GetOrders() const {
  auto db = openDatabase(db_path_);
  if (!db) return Fail("failed to open database", db.error());
  auto stmt = db->Prepare(std::string(kSelectColumns) + " ORDER BY created_at DESC");
  if (!stmt) return Fail("failed to query orders", stmt.error());
  std::optional<std::vector<Order>> orders;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail("failed to query orders", row.error());
    if (!*row) break;
    // The optional is created only at the first row, so an empty table returns nullopt rather than
    // an empty vector.
    if (!orders) orders.emplace();
    orders->push_back(DecodeRow(*stmt));
  }
  return orders;
}

Result<Order> OrderService::GetOrder(std::int64_t id) const {
  auto db = openDatabase(db_path_);
  if (!db) return Fail("failed to open database", db.error());
  auto stmt = db->Prepare(std::string(kSelectColumns) + " WHERE id = ?");
  if (!stmt) return Fail("failed to query order", stmt.error());
  if (auto bound = stmt->Bind(1, id); !bound) return Fail("failed to query order", bound.error());
  auto row = stmt->Step();
  if (!row) return Fail("failed to query order", row.error());
  // The message is exactly kOrderNotFound, with no wrapping, so it can be matched by text.
  if (!*row) return Fail(std::string(kOrderNotFound));
  return DecodeRow(*stmt);
}

}  // namespace zuno
