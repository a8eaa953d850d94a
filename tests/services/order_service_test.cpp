/*
 * Tests the SQLite order store behind OrderService. Reads on a kiosk with no database fail without
 * creating anything. The first CreateOrder creates the file, stores text lines as a JSON array and
 * stores an empty name as NULL. GetOrder copes with several stored timestamp forms and with text
 * that is not JSON. Concurrent writers through one service each get a distinct id.
 */
#include "services/orders/order_service.h"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// Each test gets a fresh temp directory; dir_ is declared before store_, so the directory exists
// when the service is built from its path.
class OrderStoreTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  OrderService store_{OrdersDbPath(dir_.path())};
};

TEST_F(OrderStoreTest, FreshKioskReadsFailAndCreateNothing) {
  auto all = store_.GetOrders();
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().message, "failed to open database: database does not exist");
  auto one = store_.GetOrder(1);
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().message, "failed to open database: database does not exist");
  // A failed read must not create the resources folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "resources"));
}

TEST_F(OrderStoreTest, FirstOrderCreatesTheFileAndRoundTrips) {
  // Quotes, a backslash and non-ASCII text exercise JSON escaping in storage.
  std::vector<std::string> lines = {"Hello \"Zoë\"", "back\\slash", "日本"};
  auto created = store_.CreateOrder("prod-1", lines, "Ann");
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(created->ID, 1);
  auto read = store_.GetOrder(1);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ProductID, "prod-1");
  EXPECT_EQ(read->CustomizedText, lines);
  EXPECT_EQ(read->CustomerName, "Ann");
  // Same instant and offset as stored, within the clock step between insert and answer.
  EXPECT_EQ(read->CreatedAt.offset_seconds, created->CreatedAt.offset_seconds);
  EXPECT_LE(std::chrono::abs(read->CreatedAt.seconds - created->CreatedAt.seconds), std::chrono::seconds(1));

  // The file stays an ordinary SQLite database that the shell reads.
  auto shell = RunCommand({"sqlite3", OrdersDbPath(dir_.path()).string(),
                           "SELECT product_id, customized_text, customer_name FROM orders"});
  ASSERT_TRUE(shell);
  // Columns are separated by |; inside the JSON array, quotes and the backslash are escaped and
  // UTF-8 is kept as is.
  EXPECT_EQ(shell->out, "prod-1|[\"Hello \\\"Zoë\\\"\",\"back\\\\slash\",\"日本\"]|Ann\n");
}

TEST_F(OrderStoreTest, NoLinesAndNoNameAreStoredEmptyAndNull) {
  auto created = store_.CreateOrder("p", std::nullopt, "");
  ASSERT_TRUE(created);
  // The created record keeps the absent list; a read one has an empty list.
  EXPECT_NE(ToJsonText(ToJson(*created)).find("\"customized_text\":null"), std::string::npos);
  auto read = store_.GetOrder(created->ID);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->CustomizedText, std::vector<std::string>{});
  std::string json = ToJsonText(ToJson(*read));
  EXPECT_NE(json.find("\"customized_text\":[]"), std::string::npos) << json;
  // An empty customer name is left out of the JSON entirely.
  EXPECT_EQ(json.find("customer_name"), std::string::npos) << json;
  auto shell = RunCommand({"sqlite3", OrdersDbPath(dir_.path()).string(),
                           "SELECT customized_text = '', customer_name IS NULL FROM orders"});
  // Both checks are true: the text column is an empty string and the name is NULL.
  EXPECT_EQ(shell->out, "1|1\n");
}

TEST_F(OrderStoreTest, StoredTimeFormsAreReadAsTheStoreSays) {
  ASSERT_TRUE(store_.CreateOrder("p", std::nullopt, ""));
  {
    // A separate read-write connection inserts rows the service did not write; the block closes it
    // before the service reads again.
    auto db = Database::Open(OrdersDbPath(dir_.path()), Database::Mode::kReadWrite);
    ASSERT_TRUE(db);
    // Rows 2 to 4: a plain UTC time with text that is not JSON, a zoned time with a trailing
    // monotonic reading and an array of numbers, and text that is no time at all with NULL text.
    ASSERT_TRUE(db->Exec("INSERT INTO orders (product_id, customized_text, created_at) VALUES "
                         "('utc', 'not json', '2026-04-08 08:11:12'), "
                         "('zoned', '[1,2]', '2026-04-08 10:11:12.5 +0200 CEST m=+1.5'), "
                         "('junk', NULL, 'whenever')"));
  }
  auto utc = store_.GetOrder(2);
  EXPECT_EQ(FormatRfc3339(utc->CreatedAt), "2026-04-08T08:11:12Z");
  // Text that is not a JSON array of strings reads as an empty list.
  EXPECT_EQ(utc->CustomizedText, std::vector<std::string>{});
  auto zoned = store_.GetOrder(3);
  // The zone abbreviation and monotonic suffix are ignored, and the numeric offset is kept.
  EXPECT_EQ(FormatRfc3339(zoned->CreatedAt), "2026-04-08T10:11:12.5+02:00");
  // An unparsable stored time reads as about the current time, so it may not fall more than a
  // second before this moment.
  auto before = std::chrono::system_clock::now();
  auto junk = store_.GetOrder(4);
  EXPECT_GE(junk->CreatedAt.seconds + std::chrono::seconds(1),
            std::chrono::floor<std::chrono::seconds>(before));
}

TEST_F(OrderStoreTest, MissingIdAndEmptyTable) {
  ASSERT_TRUE(store_.CreateOrder("p", std::nullopt, ""));
  auto missing = store_.GetOrder(99);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "order not found");
  {
    auto db = Database::Open(OrdersDbPath(dir_.path()), Database::Mode::kReadWrite);
    ASSERT_TRUE(db->Exec("DELETE FROM orders"));
  }
  auto all = store_.GetOrders();
  ASSERT_TRUE(all);
  // An empty table is a success with no list, not an empty list.
  EXPECT_FALSE(all->has_value());
}

TEST_F(OrderStoreTest, ConcurrentWritersAllStoreWithDistinctIds) {
  // 8 threads times 250 orders gives 2000 inserts racing on the same file.
  constexpr int kThreads = 8, kEach = 250;
  std::vector<std::vector<std::int64_t>> ids(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only its own slot of ids and errors, so these vectors need no lock.
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto order = store_.CreateOrder("p", std::vector<std::string>{"line"}, "n");
        if (!order) {
          errors[t] = order.error().message;
          return;
        }
        ids[t].push_back(order->ID);
      }
    });
  }
  for (auto& w : writers) w.join();
  std::set<std::int64_t> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], "");
    distinct.insert(ids[t].begin(), ids[t].end());
  }
  // 2000 distinct ids means no insert was lost or given a reused id.
  EXPECT_EQ(distinct.size(), std::size_t(kThreads * kEach));
  auto all = store_.GetOrders();
  ASSERT_TRUE(all && *all);
  EXPECT_EQ((*all)->size(), std::size_t(kThreads * kEach));
}

}  // namespace
}  // namespace zuno
