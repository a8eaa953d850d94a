// GET /api/printers over a fake device tree.

#include <gtest/gtest.h>

#include "platform/json.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

TEST(PrintersRouteTest, ListsWhatDetectionFinds) {
  test::TempDir dir;
  App app;
  app.root = dir.path();
  // The patterns cover lp and ttyUSB devices under the temp directory only.
  app.devices.patterns = {(dir.path() / "dev/usb/lp*").string(), (dir.path() / "dev/ttyUSB*").string()};
  app.devices.usbmisc = dir.path() / "sys/class/usbmisc";
  test::KioskServer server(std::move(app));

  auto empty = server.client().Get("/api/printers");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  // With no devices the empty list is serialised as null, and count is 0.
  EXPECT_EQ(empty->body, R"({"count":0,"printers":null})");

  std::string lp0 = dir.Write("dev/usb/lp0", "").string();
  auto listed = server.client().Get("/api/printers");
  ASSERT_TRUE(listed);
  auto body = Json::parse(listed->body);
  EXPECT_EQ(body["count"], 1);
  // A detected device is named by its full path, shows status "ready", and has no location key.
  EXPECT_EQ(body["printers"][0]["name"], lp0);
  EXPECT_EQ(body["printers"][0]["status"], "ready");
  EXPECT_FALSE(body["printers"][0].contains("location"));
}

}  // namespace
}  // namespace zuno
