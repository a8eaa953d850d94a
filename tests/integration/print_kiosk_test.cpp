// A print kiosk looking up and printing orders of other kiosks: an order
// kiosk engine and the print kiosk engine in this process on ephemeral ports,
// ZunoAdmin the test fake.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/config/kiosk_config.h"
#include "services/health/kiosk_health_service.h"
#include "services/orders/order_service.h"
#include "services/orders/print_status_service.h"
#include "support/bytes.h"
#include "support/escpos_tokens.h"
#include "support/fake_admin.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using testing::HasSubstr;

// The same product ID is used in the print kiosk's manifest and in the orders stored on the order
// kiosk.
constexpr const char* kMug = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa";
// The body the admin fake returns for order 2 of kiosk 3, with null customizedText and
// customerName.
const std::string kAdminOrder =
    R"({"kioskOrderId":2,"productId":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","customizedText":null,)"
    R"("customerName":null,"createdAt":"2026-04-08T10:11:12Z"})";

// Device patterns and the usbmisc path point inside root, so printer detection sees only files a
// test writes there.
App AppOver(const std::filesystem::path& root) {
  App app;
  app.root = root;
  app.devices.patterns = {(root / "dev/usb/lp*").string()};
  app.devices.usbmisc = root / "sys/class/usbmisc";
  app.run = [](const std::vector<std::string>&, const CommandOptions&) -> Result<CommandResult> {
    return CommandResult{.exit_code = 1};  // no CUPS queue
  };
  return app;
}

// Two real engines run here, the order kiosk over order_dir and the print kiosk over dir, while
// broken_kiosk is a scripted fake standing in for a peer kiosk.
class PrintKioskTest : public testing::Test {
 protected:
  // The order kiosk must be running before the manifest is written, because its URL goes into the
  // manifest's kiosk list.
  PrintKioskTest() {
    // Order kiosk 2 holds orders 1 and 2.
    OrderService store(OrdersDbPath(order_dir.path()));
    // These become orders 1 and 2; the lookups use order 2, whose only line is "Jo".
    EXPECT_TRUE(store.CreateOrder(kMug, std::vector<std::string>{"Alex"}, "Sam"));
    EXPECT_TRUE(store.CreateOrder(kMug, std::vector<std::string>{"Jo"}, ""));
    order_kiosk.emplace(AppOver(order_dir.path()));
    // Kiosk 3 is up but fails every order request.
    broken_kiosk.On("GET", "/api/health", test::ScriptedAnswer{200, R"({"status":"ok"})"});
    broken_kiosk.On("GET", "/api/orders/2", test::ScriptedAnswer{500, "{}"});

    // The manifest lists kiosk 2 (the real order kiosk), 3 (the broken fake), 5 (port 1, so
    // connections are refused) and 6 (an empty address).
    dir.Write("resources/manifest.json", R"({"version":"1","id":"00000000-0000-0000-0000-000000000001",
      "categories":[{"id":"11111111-1111-1111-1111-111111111111","name":"Mugs","price":9.5}],
      "products":[{"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"11111111-1111-1111-1111-111111111111",
                   "productImage":"images/products/mug.png","configureRegion":{"x":1,"y":2,"width":3,"height":4}}],
      "orderKiosks":[{"kioskNumber":2,"address":")" + order_kiosk->url() + R"("},
                     {"kioskNumber":3,"address":")" + broken_kiosk.url() + R"("},
                     {"kioskNumber":5,"address":"http://127.0.0.1:1"},
                     {"kioskNumber":6,"address":""}]})");
    // A print-type kiosk numbered 7 whose base URL is the admin fake; the key "key" is what the
    // admin fallback sends.
    EXPECT_TRUE(SaveConfig(dir.path(), KioskConfig{.APIKey = "key", .SiteID = "site", .BaseURL = admin.url(),
                                                   .KioskType = "print", .KioskNumber = 7}));

    App app = AppOver(dir.path());
    // With no interfaces and a subnet lookup that finds nothing, every kiosk reports sameSubnet
    // false; probes time out after two seconds.
    health = std::make_shared<KioskHealthService>(
        dir.path(), [] { return Result<std::vector<InterfaceAddress>>({}); },
        [](const std::string&) { return std::optional<InterfaceAddress>(); }, std::chrono::seconds(2));
    app.services->kiosk_health.store(health);
    // The test keeps its own pointer to the report queue so it can read the pending count after
    // each print.
    print_status = std::make_shared<PrintStatusUploadService>(
        dir.path(), ClientSettings{{admin.url(), "key", ""}, std::chrono::seconds(5)});
    app.services->print_status.store(print_status);
    // The print kiosk starts last, with the health and print-status services already installed.
    print_kiosk.emplace(std::move(app));
  }

  // GET /api/lookup-order; the status and the body.
  std::pair<int, Json> Lookup(const std::string& query) {
    // Every case in these tests answers with JSON, so the body is parsed without checking the
    // status first.
    auto res = print_kiosk->client().Get("/api/lookup-order?" + query);
    EXPECT_TRUE(res);
    return {res->status, Json::parse(res->body)};
  }
  // Counts admin requests under /api/kiosk/orders/; taking the count before and after a lookup
  // shows whether the fallback was asked.
  int AdminLookups() const {
    int n = 0;
    for (const auto& r : admin.Requests()) n += r.path.starts_with("/api/kiosk/orders/");
    return n;
  }

  // Declared before the servers, so the directories and fakes exist when the constructor uses them
  // and are destroyed only after both servers stop.
  test::TempDir order_dir, dir;
  test::FakeAdmin admin, broken_kiosk;
  std::optional<test::KioskServer> order_kiosk, print_kiosk;
  std::shared_ptr<KioskHealthService> health;
  std::shared_ptr<PrintStatusUploadService> print_status;
};

TEST_F(PrintKioskTest, HealthSweepAndKioskList) {
  auto before = Json::parse(print_kiosk->client().Get("/api/kiosks")->body);
  ASSERT_EQ(before.size(), 4u);
  // Before any sweep every kiosk is listed offline, in manifest order.
  EXPECT_EQ(before[0], (Json{{"address", order_kiosk->url()}, {"kioskNumber", 2}, {"online", false}, {"sameSubnet", false}}));

  health->CheckAll();
  EXPECT_TRUE(health->IsKioskReachable(2));
  // Kiosk 3 counts as reachable because its health check answers 200, even though its order
  // requests fail.
  EXPECT_TRUE(health->IsKioskReachable(3));
  EXPECT_FALSE(health->IsKioskReachable(5));  // connection refused
  EXPECT_FALSE(health->IsKioskReachable(6));  // no address
  auto after = Json::parse(print_kiosk->client().Get("/api/kiosks")->body);
  EXPECT_EQ(after[0]["online"], true);
  // after[2] is kiosk 5, the third entry in the manifest.
  EXPECT_EQ(after[2]["online"], false);
}

TEST_F(PrintKioskTest, ProbesCountOnlyA200InTime) {
  test::FakeAdmin peer;
  peer.On("GET", "/api/health", test::ScriptedAnswer{503, "{}"});
  test::FakeAdmin slow;
  // The slow peer answers after 1500 ms, past the probe's 500 ms timeout.
  slow.On("GET", "/api/health", test::ScriptedAnswer{200, "{}", "application/json", std::chrono::milliseconds(1500)});
  // Kiosk 3 is given host and port with no scheme; the test expects it unreachable even though a
  // live order kiosk listens there.
  dir.Write("resources/manifest.json", R"({"orderKiosks":[{"kioskNumber":1,"address":")" + peer.url() +
                                           R"("},{"kioskNumber":2,"address":")" + slow.url() +
                                           R"("},{"kioskNumber":3,"address":"127.0.0.1:)" +
                                           std::to_string(order_kiosk->port()) + R"("}]})");
  KioskHealthService probe(dir.path(), [] { return Result<std::vector<InterfaceAddress>>({}); },
                           [](const std::string&) { return std::optional<InterfaceAddress>(); },
                           std::chrono::milliseconds(500));
  probe.CheckAll();
  auto statuses = probe.GetHealthStatuses();
  ASSERT_EQ(statuses.size(), 3u);
  for (const auto& [number, status] : statuses) EXPECT_FALSE(status.Reachable) << number;
  // The statuses are keyed by kiosk number, so [2] is the slow peer, whose address is reported
  // even though it timed out.
  EXPECT_EQ(statuses[2].Address, slow.url());
}

TEST_F(PrintKioskTest, LookupFlows) {
  health->CheckAll();
  // Admin lookups use /api/kiosk/orders/<kiosk>/<order>; these three paths answer 404.
  admin.On("GET", "/api/kiosk/orders/3/2", test::ScriptedAnswer{404, "{}"});
  admin.On("GET", "/api/kiosk/orders/5/2", test::ScriptedAnswer{404, "{}"});
  admin.On("GET", "/api/kiosk/orders/0/42", test::ScriptedAnswer{404, "{}"});
  struct Case {
    std::string query;
    int status;
    std::string error;  // "" for a found order
    int admin_lookups;
  };
  // Leading zeros and a plus sign still parse as 2. A reachable kiosk without the order gives 404
  // without asking the admin. A kiosk that fails gives 502 and an unreachable one 503, each after
  // one admin query. Kiosk 0 goes straight to the admin. Kiosks missing from the manifest, or with
  // an empty address, are "not found". An empty order value counts as missing.
  const Case cases[] = {
      {"kiosk=2&order=2", 200, "", 0},  // direct hit
      {"kiosk=02&order=+2", 200, "", 0},
      {"kiosk=2&order=99", 404, "order not found on kiosk", 0},  // ZunoAdmin not asked
      {"kiosk=3&order=2", 502, "failed to contact order kiosk", 1},
      {"kiosk=5&order=2", 503,
       "kiosk 5 is unreachable and admin lookup failed: order not found on admin (may not be uploaded yet)", 1},
      {"kiosk=0&order=42", 404, "order not found: order not found on admin (may not be uploaded yet)", 1},
      {"kiosk=9&order=2", 404, "kiosk 9 not found", 0},
      {"kiosk=6&order=2", 404, "kiosk 6 not found", 0},
      {"kiosk=abc&order=2", 400, "invalid kiosk number", 0},
      {"kiosk=2&order=x", 400, "invalid order ID", 0},
      {"kiosk=2&order=", 400, "kiosk and order query parameters are required", 0},
      {"order=2", 400, "kiosk and order query parameters are required", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    int asked_before = AdminLookups();
    // Stdout is captured so the kiosk 3 case can check its log line.
    testing::internal::CaptureStdout();
    auto [status, body] = Lookup(c.query);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    if (c.error.empty()) {
      EXPECT_EQ(body["order"]["id"], 2);
      // The order comes back with snake_case keys, the product takes its category's name, and the
      // image path gains a leading slash.
      EXPECT_EQ(body["order"]["customized_text"], Json::array({"Jo"}));
      EXPECT_EQ(body["product"]["name"], "Mugs");
      EXPECT_EQ(body["product"]["productImage"], "/images/products/mug.png");
    } else {
      EXPECT_EQ(body, Json({{"error", c.error}}));
    }
    EXPECT_EQ(AdminLookups() - asked_before, c.admin_lookups);
    if (c.query.starts_with("kiosk=3")) {
      EXPECT_THAT(log, HasSubstr("Order lookup: direct request to kiosk 3 failed, trying admin fallback"));
    }
  }
  // The admin call carries the key.
  EXPECT_EQ(admin.Requests().back().Header("X-API-Key"), "key");
  // The last admin request is the kiosk 0 lookup.
  EXPECT_FALSE(admin.Requests().back().HasHeader("X-Kiosk-Address"));
}

TEST_F(PrintKioskTest, AdminFallbackFindsTheOrder) {
  health->CheckAll();
  admin.On("GET", "/api/kiosk/orders/3/2", test::ScriptedAnswer{200, kAdminOrder});
  testing::internal::CaptureStdout();
  auto [status, body] = Lookup("kiosk=3&order=2");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 200);
  // The admin record is converted to the kiosk's order shape: kioskOrderId becomes id, a null
  // customizedText becomes an empty list, and the null customerName is dropped.
  EXPECT_EQ(body["order"], Json::parse(R"({"id":2,"product_id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa",)"
                                       R"("customized_text":[],"created_at":"2026-04-08T10:11:12Z"})"));
  EXPECT_THAT(log, HasSubstr("Order lookup: resolved order 2 from kiosk 3 via admin fallback"));

  // No key configured: the fallback cannot be asked.
  ASSERT_TRUE(SaveConfig(dir.path(), KioskConfig{}));
  // The emptied config takes effect on the next request with no restart, so the fallback fails on
  // the missing key rather than asking the admin.
  auto [unkeyed, answer] = Lookup("kiosk=5&order=2");
  EXPECT_EQ(unkeyed, 503);
  EXPECT_EQ(answer["error"], "kiosk 5 is unreachable and admin lookup failed: no API key configured for admin fallback");
}

TEST_F(PrintKioskTest, PrintingAnotherKiosksOrder) {
  auto client = print_kiosk->client();
  // Order 42 of kiosk 3; the product has no SKU, which is why no SKU line is expected on the
  // receipt.
  Json request = {{"order", Json::parse(R"({"id":42,"product_id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa"})")},
                  {"product", {{"id", kMug}, {"name", "Mugs"}, {"price", 9.5}}},
                  {"kioskNumber", 3}};

  // No printer at all: still printed, as far as the screen is concerned; one report queued.
  auto res = client.Post("/api/print-order", request.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"message":"Order printed successfully","success":true})");
  // The report for order 42 of kiosk 3 waits in the queue; no admin flush is scripted here.
  EXPECT_EQ(print_status->GetPendingCount(), 1);

  // With a thermal printer the receipt carries the order kiosk's reference.
  auto device = dir.Write("dev/usb/lp0", "");
  ASSERT_EQ(client.Post("/api/print-order", request.dump(), "application/json")->status, 200);
  auto tokens = test::EscPosTokens(test::ReadAll(device));
  // The reference pads the kiosk to two digits and the order to four: kiosk 3 and order 42 give
  // 03-0042.
  EXPECT_THAT(tokens, testing::Contains("Order Ref: 03-0042\n"));
  EXPECT_THAT(tokens, testing::Not(testing::Contains(testing::StartsWith("SKU:"))));
  EXPECT_EQ(print_status->GetPendingCount(), 2);

  // Kiosk 0 names no order kiosk: nothing to report.
  request["kioskNumber"] = 0;
  ASSERT_EQ(client.Post("/api/print-order", request.dump(), "application/json")->status, 200);
  EXPECT_EQ(print_status->GetPendingCount(), 2);

  request.erase("product");
  // Without a product the body is rejected with 400 and nothing is printed.
  auto bad = client.Post("/api/print-order", request.dump(), "application/json");
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->body, R"({"error":"invalid request body"})");
}

}  // namespace
}  // namespace zuno
