#include "services/catalogue/local_address.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

// Wraps a fixed list in a lister; the lambda captures the list by value so it outlives the call.
InterfaceLister Fixed(std::vector<InterfaceAddress> list) {
  return [list] { return Result<std::vector<InterfaceAddress>>(list); };
}

const auto kLoopback = InterfaceAddress::V4("lo", {127, 0, 0, 1}, 8);
const auto kLoopback6 = InterfaceAddress::V6("lo", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128);
const auto kLinkLocal6 =
    InterfaceAddress::V6("eth0", {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 64);

TEST(GetLocalAddress, TakesTheFirstNonLoopbackIPv4Address) {
  EXPECT_EQ(GetLocalAddress(Fixed({kLoopback, kLinkLocal6, InterfaceAddress::V4("eth0", {192, 168, 1, 20}, 24)})),
            "http://192.168.1.20:8080");
  // List order wins over interface name: wlan0 comes first, so its address is taken.
  EXPECT_EQ(GetLocalAddress(Fixed({InterfaceAddress::V4("wlan0", {10, 0, 0, 7}, 8),
                                   InterfaceAddress::V4("eth0", {192, 168, 1, 20}, 24)})),
            "http://10.0.0.7:8080");
  // IPv4-mapped IPv6 address; its embedded IPv4 part is what gets returned.
  auto mapped = InterfaceAddress::V6("eth0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 172, 16, 0, 9}, 120);
  EXPECT_EQ(GetLocalAddress(Fixed({kLoopback6, mapped})), "http://172.16.0.9:8080");
}

TEST(GetLocalAddress, EmptyWithoutAUsableAddress) {
  // A link-local IPv6 address does not count as usable either.
  EXPECT_EQ(GetLocalAddress(Fixed({kLoopback, kLoopback6, kLinkLocal6})), "");
  EXPECT_EQ(GetLocalAddress([] { return Result<std::vector<InterfaceAddress>>(Fail("no netlink")); }), "");
}

}  // namespace
}  // namespace zuno
