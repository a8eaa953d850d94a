/*
 * Tests the kiosk health checks. isInLocalSubnet decides whether an order kiosk's URL falls inside
 * one of the given interface networks, and it resolves host names through an injected resolver.
 * getLocalNetworks drops loopback entries and turns a lister failure into an empty list. A
 * KioskHealthService with no readable manifest reports no kiosks at all.
 */
#include "services/health/kiosk_health_service.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

std::vector<InterfaceAddress> Networks() {
  return {InterfaceAddress::V4("eth0", {192, 168, 1, 20}, 24),
          InterfaceAddress::V6("eth0", {0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}, 64)};
}

// Stands in for DNS so the test never touches the network; every other host comes back unresolved.
std::optional<InterfaceAddress> FakeResolver(const std::string& host) {
  if (host == "kiosk2.local") return ParseIpAddress("192.168.1.31");
  if (host == "far.example") return ParseIpAddress("10.0.0.5");
  return std::nullopt;
}

TEST(KioskHealthTest, SameSubnet) {
  const std::pair<const char*, bool> cases[] = {
      {"http://192.168.1.30:8080", true},
      {"http://10.0.0.5:8080", false},
      {"http://kiosk2.local:8080", true},  // a name resolving into a local network
      {"http://far.example:8080", false},
      {"http://unknown.invalid:8080", false},  // does not resolve
      {"http://[fd00::31]:8080", true},
      {"http://[fd01::31]:8080", false},
      {"192.168.1.30:8080", false},  // no scheme
      {"", false},
  };
  for (const auto& [address, same] : cases) {
    // The address is streamed on failure so the failing case is named in the output.
    EXPECT_EQ(isInLocalSubnet(address, Networks(), FakeResolver), same) << address;
  }
}

// Both lo entries, IPv4 and IPv6, must be dropped, leaving only eth0.
TEST(KioskHealthTest, LocalNetworksLeaveLoopbackOut) {
  InterfaceLister lister = [] {
    return Result<std::vector<InterfaceAddress>>(std::vector<InterfaceAddress>{
        InterfaceAddress::V4("lo", {127, 0, 0, 1}, 8), InterfaceAddress::V4("eth0", {192, 168, 1, 20}, 24),
        InterfaceAddress::V6("lo", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128)});
  };
  auto nets = getLocalNetworks(lister);
  ASSERT_EQ(nets.size(), 1u);
  EXPECT_EQ(nets[0].interface, "eth0");
  // A failing lister yields an empty list rather than an error.
  EXPECT_TRUE(getLocalNetworks([] { return Result<std::vector<InterfaceAddress>>(Fail("no")); }).empty());
}

TEST(KioskHealthTest, UnknownKioskIsNotReachable) {
  // The root path does not exist and the lister returns no interfaces, so nothing can be loaded or
  // probed.
  KioskHealthService health("/nonexistent", [] { return Result<std::vector<InterfaceAddress>>({}); },
                            FakeResolver);
  health.CheckAll();  // no manifest: logs and probes nothing
  // A kiosk number never seen is reported unreachable, not as an error.
  EXPECT_FALSE(health.IsKioskReachable(1));
  EXPECT_TRUE(health.GetHealthStatuses().empty());
}

}  // namespace
}  // namespace zuno
