// The heartbeat against the stand-in and the scripted fake.

#include "services/heartbeat/heartbeat_service.h"

#include <gtest/gtest.h>

#include "admin_standin.h"
#include "support/fake_admin.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// The lambda holds its own copy of the list, so every call returns the same addresses.
InterfaceLister Interfaces(std::vector<InterfaceAddress> list) {
  return [list] { return Result<std::vector<InterfaceAddress>>(list); };
}

TEST(HeartbeatTest, AnnouncesVersionAndAddress) {
  test::TempDir catalogue;
  standin::AdminStandin admin({.catalogue = catalogue.path(), .api_key = "key"});
  admin.Start();
  // Loopback plus one LAN address; the expected X-Kiosk-Address below shows the loopback entry is
  // skipped and port 8080 is added to the LAN address.
  HeartbeatService beat({{admin.url(), "key", ""}, std::chrono::seconds(10)}, "0.3.16",
                        Interfaces({InterfaceAddress::V4("lo", {127, 0, 0, 1}, 8),
                                    InterfaceAddress::V4("eth0", {192, 168, 1, 20}, 24)}));
  ASSERT_TRUE(beat.SendHeartbeat());
  auto seen = admin.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/kiosk/heartbeat");
  EXPECT_EQ(seen[0].api_key, "key");
  EXPECT_EQ(seen[0].kiosk_version, "0.3.16");
  EXPECT_EQ(seen[0].kiosk_address, "http://192.168.1.20:8080");
  // The heartbeat sends its data in headers only; the body stays empty.
  EXPECT_EQ(seen[0].body, "");
}

TEST(HeartbeatTest, OnlyA200IsSuccess) {
  test::FakeAdmin admin;
  HeartbeatService beat({{admin.url(), "", ""}, std::chrono::seconds(10)}, "",
                        Interfaces({InterfaceAddress::V4("lo", {127, 0, 0, 1}, 8)}));
  // 204 is a success class status, yet the service counts anything but 200 as failure and puts the
  // status in its message.
  admin.On("POST", "/api/kiosk/heartbeat", test::ScriptedAnswer{204, ""});
  auto st = beat.SendHeartbeat();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "heartbeat failed with status 204");
  auto req = admin.Requests().back();
  // With only loopback listed no address header is sent, and the empty version string likewise
  // leaves out X-Kiosk-Version.
  EXPECT_FALSE(req.HasHeader("X-Kiosk-Address"));  // only loopback
  EXPECT_FALSE(req.HasHeader("X-Kiosk-Version"));
}

}  // namespace
}  // namespace zuno
