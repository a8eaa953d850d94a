// The order routes over a temporary data root, with a fake printer device and
// the fake ZunoAdmin receiving the background upload.

#include "services/orders/order_upload_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sqlite.h"
#include "services/config/kiosk_config.h"
#include "services/orders/order_service.h"
#include "support/bytes.h"
#include "support/escpos_tokens.h"
#include "support/fake_admin.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Id of the only product in the manifest the fixture writes.
constexpr const char* kMug = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa";

class OrderApiTest : public testing::Test {
 protected:
  // Each test starts from a manifest with one category and one product; the category's name "Mugs"
  // is what the order read-back reports as the product name.
  OrderApiTest() {
    dir.Write("resources/manifest.json", R"({"version":"1","id":"00000000-0000-0000-0000-000000000001",
      "categories":[{"id":"11111111-1111-1111-1111-111111111111","name":"Mugs","price":9.5}],
      "products":[{"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"11111111-1111-1111-1111-111111111111"}]})");
  }

  // The engine over the data root; `printer` adds a thermal printer at dev/usb/lp0.
  test::KioskServer& Server(bool printer = false, bool uploader = false) {
    App app;
    app.root = dir.path();
    // Printer discovery looks only under the temporary root, so only device files a test creates
    // there count as printers.
    app.devices.patterns = {(dir.path() / "dev/usb/lp*").string()};
    app.devices.usbmisc = dir.path() / "sys/class/usbmisc";
    // Every external command fails with exit code 1, so no CUPS printer is found and only the
    // device file path is left for printing.
    app.run = [](const std::vector<std::string>&, const CommandOptions&) -> Result<CommandResult> {
      return CommandResult{.exit_code = 1};  // no CUPS queue
    };
    if (printer) dir.Write("dev/usb/lp0", "");
    // With an uploader the engine sends orders to the FakeAdmin and judges the uploaded flag by
    // its cursor; without one neither happens.
    if (uploader) {
      app.services->order_uploader.store(
          std::make_shared<OrderUploadService>(dir.path(), ClientSettings{{admin.url(), "key", "site"}, std::chrono::seconds(5)}));
    }
    // emplace destroys any previous server first, so calling Server() again within a test swaps
    // the running engine for a new one.
    server.emplace(std::move(app));
    return *server;
  }

  httplib::Result Place(const std::string& body) {
    // Orders are posted as text/plain, so the handler has to parse the JSON whatever the content
    // type says.
    return server->client().Post("/api/process-order", body, "text/plain");
  }

  test::TempDir dir;
  test::FakeAdmin admin;
  std::optional<test::KioskServer> server;
};

TEST_F(OrderApiTest, PlacingAnOrderWithoutPrinters) {
  Server();
  testing::internal::CaptureStdout();
  // The unknown "extra" field is accepted, and customized_text is absent.
  auto res = Place(R"({"product_id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","customer_name":"Sam","extra":1})");
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  auto body = Json::parse(res->body);
  EXPECT_EQ(body["success"], true);
  EXPECT_EQ(body["order_id"], 1);
  EXPECT_EQ(body["message"], "Order processed successfully");
  // An absent customized_text is null in the create answer but reads back as an empty array below.
  EXPECT_TRUE(body["order"]["customized_text"].is_null());
  // Without a printer the order still gets 201; the skipped receipt shows only as an info line on
  // stdout.
  EXPECT_THAT(log, HasSubstr("Info: Skipping receipt printing - failed to get default printer: no thermal printer available"));

  auto read_back = server->client().Get("/api/orders/1");
  ASSERT_TRUE(read_back);
  EXPECT_EQ(read_back->status, 200);
  auto got = Json::parse(read_back->body);
  EXPECT_EQ(got["order"]["customized_text"], Json::array());
  EXPECT_EQ(got["order"]["customer_name"], "Sam");
  EXPECT_EQ(got["product"]["name"], "Mugs");
}

TEST_F(OrderApiTest, BadRequestsStoreNothing) {
  Server();
  // Covers an empty body, non-JSON, a non-object, a missing, empty or numeric product_id, and
  // customized_text given as a string instead of an array.
  for (const char* body : {"", "not json", "[]", R"({})", R"({"product_id":""})", R"({"product_id":7})",
                           R"({"product_id":"p","customized_text":"one line"})"}) {
    auto res = Place(body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << body;
    auto answer = Json::parse(res->body);
    EXPECT_EQ(answer["error"], "Invalid request format") << body;
    EXPECT_FALSE(answer["details"].get<std::string>().empty()) << body;
  }
  // Rejected requests must not even create the database file.
  EXPECT_FALSE(std::filesystem::exists(OrdersDbPath(dir.path())));
}

TEST_F(OrderApiTest, ReceiptLandsOnTheThermalPrinterAndTheOrderIsUploaded) {
  // Kiosk number 3 and order id 1 make up the reference "03-0001" expected on the receipt.
  ASSERT_TRUE(SaveConfig(dir.path(), KioskConfig{.APIKey = "key", .SiteID = "site", .KioskNumber = 3}));
  admin.On("POST", "/api/kiosk/orders", test::ScriptedAnswer{200, R"({"received":1,"duplicates":0})"});
  Server(/*printer=*/true, /*uploader=*/true);
  auto res = Place(R"({"product_id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","customized_text":["Alex"]})");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 201);
  // Splitting the printer bytes into ESC/POS tokens lets the test find the reference line among
  // the control sequences around it.
  EXPECT_THAT(test::EscPosTokens(test::ReadAll(dir.path() / "dev/usb/lp0")), Contains("Order Ref: 03-0001\n"));

  // Waits for the upload the order started in the background, so the fake's request list is
  // complete before it is counted.
  server->app().background->Wait();
  auto requests = admin.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/kiosk/orders");
  EXPECT_THAT(requests[0].body, HasSubstr(R"("kioskOrderId":1)"));
  // The immediate upload moved the cursor over the order.
  EXPECT_THAT(test::ReadAll(dir.path() / "resources/order-upload-state.json"), HasSubstr(R"("lastUploadedId": 1,)"));
}

TEST_F(OrderApiTest, ReadingOrders) {
  Server();
  auto client = server->client();
  // A kiosk that never took an order has no database.
  auto fresh = client.Get("/api/orders");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 500);
  // With no database, the list route puts the open error in details, while the status route
  // answers only the error field.
  EXPECT_EQ(fresh->body, R"({"details":"failed to open database: database does not exist","error":"Failed to retrieve orders"})");
  EXPECT_EQ(client.Get("/api/orders/status")->body, R"({"error":"Failed to retrieve orders"})");

  // An existing, empty table.
  {
    std::filesystem::create_directories(dir.path() / "resources");
    // Creating the table by hand gives a database that exists but holds no rows.
    auto db = Database::Open(OrdersDbPath(dir.path()), Database::Mode::kReadWriteCreate);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id TEXT NOT NULL, "
                         "customized_text TEXT, customer_name TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP)"));
  }
  // With no rows the list answers orders as null, while the status route gives an empty array and
  // kiosk number 0, since no config is saved.
  EXPECT_EQ(client.Get("/api/orders")->body, R"({"count":0,"orders":null,"success":true})");
  EXPECT_EQ(client.Get("/api/orders/status")->body, R"({"kioskNumber":0,"orders":[]})");

  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  OrderService store(OrdersDbPath(dir.path()));
  // This product id is not in the manifest, so reading the order back must leave out "product"
  // instead of failing.
  ASSERT_TRUE(store.CreateOrder("99999999-9999-9999-9999-999999999999", std::nullopt, ""));  // left the catalogue
  // "+1" must be accepted as order 1; only the status is checked for it.
  const Case cases[] = {
      {"/api/orders/abc", 400, R"({"details":"Order ID must be a number","error":"Invalid order ID"})"},
      {"/api/orders/999999", 404, R"({"details":"No order found with the specified ID","error":"Order not found"})"},
      {"/api/orders/+1", 200, ""},
  };
  for (const auto& c : cases) {
    auto res = client.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.path;
    if (!c.body.empty()) EXPECT_EQ(res->body, c.body) << c.path;
  }
  EXPECT_FALSE(Json::parse(client.Get("/api/orders/1")->body).contains("product"));
}

TEST_F(OrderApiTest, UploadFlagsFollowTheCursor) {
  OrderService store(OrdersDbPath(dir.path()));
  // Creates orders 1 to 6; only order 6 has a customer name.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(store.CreateOrder(kMug, std::nullopt, i == 5 ? "Sam" : ""));
  // The cursor marks ids up to 5 as uploaded, so order 6 alone is pending.
  dir.Write("resources/order-upload-state.json", R"({"lastUploadedId":5,"lastUploadTime":"2026-04-08T10:00:00Z"})");
  ASSERT_TRUE(SaveConfig(dir.path(), KioskConfig{.APIKey = "key", .SiteID = "site", .KioskNumber = 3}));
  Server(false, /*uploader=*/true);
  auto body = Json::parse(server->client().Get("/api/orders/status")->body);
  EXPECT_EQ(body["kioskNumber"], 3);
  ASSERT_EQ(body["orders"].size(), 6u);
  // Newest first: index 0 is order 6 and index 5 is order 1.
  EXPECT_EQ(body["orders"][0]["id"], 6);  // newest first
  EXPECT_EQ(body["orders"][0]["uploaded"], false);
  EXPECT_EQ(body["orders"][0]["customerName"], "Sam");
  EXPECT_EQ(body["orders"][1]["uploaded"], true);
  EXPECT_EQ(body["orders"][5]["uploaded"], true);
  EXPECT_EQ(body["orders"][5]["customerName"], "");
  // createdAt must carry no fractional seconds.
  EXPECT_THAT(body["orders"][5]["createdAt"].get<std::string>(), testing::Not(HasSubstr(".")));

  // Without an uploader nothing counts as uploaded.
  Server();
  // The replaced engine reads the same database and state file, yet without an uploader order 1
  // shows as not uploaded.
  auto without = Json::parse(server->client().Get("/api/orders/status")->body);
  EXPECT_EQ(without["orders"][5]["uploaded"], false);
}

}  // namespace
}  // namespace zuno
