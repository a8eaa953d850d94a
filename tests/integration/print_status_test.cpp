// The print-report queue against the fake ZunoAdmin, and its two routes.

#include "services/orders/print_status_service.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/fake_admin.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

class PrintStatusTest : public ::testing::Test {
 protected:
  // An empty key gives a service with no API key; the queue file always lives under resources.
  std::shared_ptr<PrintStatusUploadService> Service(std::string key = "k") {
    return std::make_shared<PrintStatusUploadService>(dir_.path(), ClientSettings{{admin_.url(), key, ""}, 5s});
  }
  std::filesystem::path QueueFile() const { return dir_.path() / "resources/print-status-queue.json"; }

  test::TempDir dir_;
  test::FakeAdmin admin_;
};

TEST_F(PrintStatusTest, AFailedReportStaysQueuedInItsPlace) {
  auto service = Service();
  // The service writes its queue file under resources, so the test creates that directory first.
  std::filesystem::create_directories(dir_.path() / "resources");
  service->QueuePrintStatus(1, 10);
  service->QueuePrintStatus(2, 20);
  service->QueuePrintStatus(3, 30);
  // Only the report for order 20 is refused; the other two are accepted.
  admin_.On("POST", "/api/kiosk/orders/print-status", [](const test::RecordedRequest& r) {
    return Json::parse(r.body)["kioskOrderId"] == 20 ? test::ScriptedAnswer{500, "down"}
                                                      : test::ScriptedAnswer{200, "{}"};
  });
  // The flush tries every report instead of stopping at the first failure, so two are sent and one
  // fails.
  FlushResult result = service->FlushQueue();
  EXPECT_EQ(result.sent, 2);
  EXPECT_EQ(result.failed, 1);
  auto kept = Json::parse(*ReadFile(QueueFile()));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["kioskNumber"], 2);
  EXPECT_EQ(kept[0]["kioskOrderId"], 20);
  EXPECT_EQ(service->GetPendingCount(), 1);

  // Each report is one compact item, in the queue's field order.
  auto first = admin_.Requests().at(0);
  // Reports go one per request, as compact JSON in the order kioskNumber, kioskOrderId, printedAt.
  EXPECT_TRUE(first.body.starts_with(R"({"kioskNumber":1,"kioskOrderId":10,"printedAt":")")) << first.body;
  EXPECT_EQ(first.Header("X-API-Key"), "k");
}

TEST_F(PrintStatusTest, AllSentDeletesTheFileAnd201CountsAsFailure) {
  auto service = Service();
  std::filesystem::create_directories(dir_.path() / "resources");
  service->QueuePrintStatus(1, 5);
  admin_.On("POST", "/api/kiosk/orders/print-status", {201, "{}"});
  // A 201 counts as a failure, so the report and its file remain.
  EXPECT_EQ(service->FlushQueue().failed, 1);
  EXPECT_TRUE(std::filesystem::exists(QueueFile()));
  admin_.On("POST", "/api/kiosk/orders/print-status", {200, ""});
  // A 200 with an empty body counts as sent; once the queue is empty the file is removed instead
  // of being left as an empty list.
  EXPECT_EQ(service->FlushQueue().sent, 1);
  EXPECT_FALSE(std::filesystem::exists(QueueFile()));
  EXPECT_EQ(service->GetPendingCount(), 0);
}

TEST_F(PrintStatusTest, NoApiKeyKeepsQueueing) {
  auto service = Service("");
  std::filesystem::create_directories(dir_.path() / "resources");
  service->QueuePrintStatus(1, 5);
  // Identical reports are not merged: queueing the same one twice leaves two pending.
  service->QueuePrintStatus(1, 5);
  FlushResult result = service->FlushQueue();
  // With no key the flush sends nothing and counts nothing, neither sent nor failed.
  EXPECT_EQ(result.sent + result.failed, 0);
  EXPECT_EQ(service->GetPendingCount(), 2);
  EXPECT_TRUE(admin_.Requests().empty());
}

TEST_F(PrintStatusTest, ADamagedQueueCountsAsEmptyAndIsReplaced) {
  // Three forms are tried: not JSON, an object instead of an array, and an array whose item has a
  // wrong type. Each reads as an empty queue, and the next report rewrites the file with only
  // itself.
  for (const char* damaged : {"not json", R"({"a":1})", R"([{"kioskNumber":"one"}])"}) {
    dir_.Write("resources/print-status-queue.json", damaged);
    auto service = Service();
    EXPECT_EQ(service->GetPendingCount(), 0) << damaged;
    service->QueuePrintStatus(4, 44);
    auto queue = Json::parse(*ReadFile(QueueFile()));
    ASSERT_EQ(queue.size(), 1u) << damaged;
    EXPECT_EQ(queue[0]["kioskOrderId"], 44);
  }
}

TEST_F(PrintStatusTest, Routes) {
  App app;
  app.root = dir_.path();
  test::KioskServer server(app);
  auto c = server.client();
  // Until a service is stored, both routes answer 503.
  auto missing = c.Post("/api/print-status/flush");
  EXPECT_EQ(missing->status, 503);
  EXPECT_EQ(missing->body, R"({"error":"Print status service not configured"})");
  EXPECT_EQ(c.Get("/api/print-status/queue")->status, 503);

  auto service = Service();
  server.app().services->print_status.store(service);
  std::filesystem::create_directories(dir_.path() / "resources");
  service->QueuePrintStatus(2, 7);
  EXPECT_EQ(c.Get("/api/print-status/queue")->body, R"({"pending":1})");
  admin_.On("POST", "/api/kiosk/orders/print-status", {200, ""});
  // The flush route reports the flush counts; pending then drops to 0.
  EXPECT_EQ(c.Post("/api/print-status/flush")->body, R"({"failed":0,"sent":1,"success":true})");
  EXPECT_EQ(c.Get("/api/print-status/queue")->body, R"({"pending":0})");
}

}  // namespace
}  // namespace zuno
