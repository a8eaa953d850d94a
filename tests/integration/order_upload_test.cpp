// Order upload against the fake ZunoAdmin: batches, the cursor, immediate
// uploads, and the two routes.

#include "services/orders/order_upload_service.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "services/orders/order_service.h"
#include "support/fake_admin.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

// Each helper builds a fresh OrderUploadService over the same temp directory and fake admin, so a
// cursor one instance writes to disk is what the next instance loads.
class OrderUploadTest : public ::testing::Test {
 protected:
  // An empty key gives a service with no API key, which the NoApiKey test relies on; the third
  // client setting is left empty throughout.
  std::shared_ptr<OrderUploadService> Uploader(std::string key = "k") {
    return std::make_shared<OrderUploadService>(dir_.path(), ClientSettings{{admin_.url(), key, ""}, 5s});
  }
  // Passing nullopt leaves the customized text absent, while an empty vector stores an empty list;
  // the LinesAreNull test compares how each is uploaded.
  Order Store(std::optional<std::vector<std::string>> lines = std::nullopt) {
    return *store_.CreateOrder("prod", lines, "");
  }
  // Reads the cursor through a new service's loadState, so the value reflects the persisted state
  // file rather than any in-memory copy.
  std::int64_t Cursor() { return Uploader()->loadState().LastUploadedID; }
  // The kioskOrderIds of each batch sent, in order.
  std::vector<std::vector<std::int64_t>> Batches() {
    // One inner vector per request the fake admin recorded, in arrival order; every request in
    // this fixture is an order upload, so each body has an "orders" array.
    std::vector<std::vector<std::int64_t>> out;
    for (const auto& r : admin_.Requests()) {
      auto& batch = out.emplace_back();
      Json body = Json::parse(r.body);
      for (const auto& o : body["orders"]) batch.push_back(o["kioskOrderId"].get<std::int64_t>());
    }
    return out;
  }
  // The reply always reports one received order, whatever the batch size.
  void AcceptAll() { admin_.On("POST", "/api/kiosk/orders", {200, R"({"received":1,"duplicates":0})"}); }

  test::TempDir dir_;
  test::FakeAdmin admin_;
  // Members are initialised in declaration order, so dir_ exists before store_ asks it for the
  // database path.
  OrderService store_{OrdersDbPath(dir_.path())};
};

TEST_F(OrderUploadTest, BatchSendsEverythingAboveTheCursorInOrder) {
  // Seven orders get IDs 1 to 7; with the cursor file at 3, the batch must carry exactly 4, 5, 6
  // and 7.
  for (int i = 0; i < 7; ++i) Store();
  dir_.Write("resources/order-upload-state.json", R"({"lastUploadedId": 3, "lastUploadTime": "0001-01-01T00:00:00Z"})");
  // Received and Duplicates come from this reply, not from the batch size, and the unknown "extra"
  // field is tolerated.
  admin_.On("POST", "/api/kiosk/orders", {200, R"({"received":4,"duplicates":1,"extra":true})"});
  auto answer = Uploader()->UploadPendingOrders();
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->Received, 4);
  EXPECT_EQ(answer->Duplicates, 1);
  EXPECT_EQ(Batches(), (std::vector<std::vector<std::int64_t>>{{4, 5, 6, 7}}));
  EXPECT_EQ(admin_.Requests()[0].Header("X-API-Key"), "k");
  // The cursor moves to the highest ID sent, 7, not by the received count of 4.
  EXPECT_EQ(Cursor(), 7);
  auto state = *ReadFile(dir_.path() / "resources/order-upload-state.json");
  // The state file is pretty-printed with two-space indentation and lastUploadedId first; the
  // timestamp varies, so only the prefix is compared.
  EXPECT_TRUE(state.starts_with("{\n  \"lastUploadedId\": 7,\n  \"lastUploadTime\": \"")) << state;
}

// No order was stored, so there is nothing above the cursor: the call succeeds with zero received,
// sends nothing and creates no state file.
TEST_F(OrderUploadTest, NothingPendingOrNoDatabaseSendsNothing) {
  auto answer = Uploader()->UploadPendingOrders();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Received, 0);
  EXPECT_TRUE(admin_.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "resources/order-upload-state.json"));
}

// Without a key the batch call fails with an error, and the immediate upload also sends nothing,
// though it reports no result.
TEST_F(OrderUploadTest, NoApiKeyRefusesAndSkips) {
  Store();
  auto answer = Uploader("")->UploadPendingOrders();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "no API key configured");
  Uploader("")->TryUploadOrder(Store());
  EXPECT_TRUE(admin_.Requests().empty());
}

TEST_F(OrderUploadTest, StatusesOtherThan200FailAndKeepTheCursor) {
  Store();
  // Only 200 counts as success: 201 fails the same way as 500, and the cursor stays at 0 after
  // each.
  for (int status : {201, 500}) {
    admin_.On("POST", "/api/kiosk/orders", {status, R"({"received":1})"});
    auto answer = Uploader()->UploadPendingOrders();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "failed to upload orders: server returned status " + std::to_string(status));
    EXPECT_EQ(Cursor(), 0);
  }
  // A 200 whose "received" is not a number is still a failure and leaves the cursor unchanged.
  admin_.On("POST", "/api/kiosk/orders", {200, R"({"received":"one"})"});
  EXPECT_FALSE(Uploader()->UploadPendingOrders());
  EXPECT_EQ(Cursor(), 0);
}

TEST_F(OrderUploadTest, LinesAreNullWhenAbsentAndEmptyListWhenEmpty) {
  AcceptAll();
  Order none = Store(std::nullopt);
  Order empty = Store(std::vector<std::string>{});
  // Immediate uploads keep the distinction between absent lines (sent as null) and an empty list
  // (sent as []).
  Uploader()->TryUploadOrder(none);
  Uploader()->TryUploadOrder(empty);
  auto immediate = admin_.Requests();
  ASSERT_EQ(immediate.size(), 2u);
  EXPECT_EQ(Json::parse(immediate[0].body)["orders"][0]["customizedText"], nullptr);
  EXPECT_EQ(Json::parse(immediate[1].body)["orders"][0]["customizedText"], Json::array());

  // Writing the cursor back to 0 makes the following batch resend both orders just uploaded
  // immediately.
  dir_.Write("resources/order-upload-state.json", R"({"lastUploadedId": 0})");
  ASSERT_TRUE(Uploader()->UploadPendingOrders());
  auto batch = Json::parse(admin_.Requests().back().body)["orders"];
  // Both were stored with an empty column: the batch sends null for each.
  EXPECT_EQ(batch[0]["customizedText"], nullptr);
  EXPECT_EQ(batch[1]["customizedText"], nullptr);
  EXPECT_TRUE(batch[0]["createdAt"].get<std::string>().ends_with("Z"));
  // A createdAt of 20 characters ending in Z matches a second-precision UTC stamp such as
  // 2026-04-08T10:11:12Z.
  EXPECT_EQ(batch[0]["createdAt"].get<std::string>().size(), 20u);
}

TEST_F(OrderUploadTest, AFailedImmediateUploadIsSentByTheNextBatch) {
  Order older = Store();
  Order newer = Store();
  admin_.On("POST", "/api/kiosk/orders", {500, "down"});
  // Scripting a 500 here makes the immediate upload of order 1 fail, so order 1 stays unsent.
  Uploader()->TryUploadOrder(older);  // fails
  AcceptAll();
  Uploader()->TryUploadOrder(newer);  // succeeds, but may not cover the older one
  // Order 2 does not directly follow cursor 0, so its successful upload leaves the cursor alone;
  // moving it to 2 would skip the unsent order 1.
  EXPECT_EQ(Cursor(), 0);
  ASSERT_TRUE(Uploader()->UploadPendingOrders());
  EXPECT_EQ(Batches().back(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(Cursor(), 2);

  // In sequence, immediate uploads advance the cursor one step at a time.
  Order third = Store();
  Uploader()->TryUploadOrder(third);
  // Order 3 directly follows cursor 2, so its immediate upload moves the cursor to 3.
  EXPECT_EQ(Cursor(), 3);
}

TEST_F(OrderUploadTest, ImmediateUploadReceivedZeroLeavesTheCursor) {
  // A 200 reporting zero received, as for a duplicate, is not taken as delivery, so the cursor
  // does not move.
  admin_.On("POST", "/api/kiosk/orders", {200, R"({"received":0,"duplicates":1})"});
  Uploader()->TryUploadOrder(Store());
  EXPECT_EQ(Cursor(), 0);
}

// The routes look up the uploader slot on each request: both answer 503 until a service is stored,
// then work without restarting the server.
TEST_F(OrderUploadTest, Routes) {
  App app;
  app.root = dir_.path();
  test::KioskServer server(app);
  auto c = server.client();
  auto missing = c.Post("/api/orders/upload");
  EXPECT_EQ(missing->status, 503);
  EXPECT_EQ(missing->body, R"({"error":"Order upload service not configured"})");
  EXPECT_EQ(c.Get("/api/orders/upload/status")->status, 503);

  server.app().services->order_uploader.store(Uploader());
  auto status = c.Get("/api/orders/upload/status");
  // Before any upload the status shows cursor 0 and the zero time value; keys come out in
  // alphabetical order.
  EXPECT_EQ(status->body, R"({"lastUploadTime":"0001-01-01T00:00:00Z","lastUploadedId":0})");
  auto empty = c.Post("/api/orders/upload");
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, R"({"duplicates":0,"received":0,"success":true})");

  Store();
  admin_.On("POST", "/api/kiosk/orders", {500, "down"});
  auto failed = c.Post("/api/orders/upload");
  // An upstream failure becomes a 500 carrying the service's error message and success false.
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, R"({"error":"failed to upload orders: server returned status 500","success":false})");
}

}  // namespace
}  // namespace zuno
