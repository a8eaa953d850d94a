/*
 * Reads the system's interface addresses and answers questions about them. Every address sits in a
 * 16-byte array: IPv4 uses the first four bytes and IPv6 uses all sixteen. An IPv6 address with
 * the mapped 12-byte prefix is treated as IPv4 by IsIPv4, IsLoopback, IPv4Text and
 * NetworkContains. Addresses from ParseIpAddress and ResolveHostName carry prefix 0, while listed
 * interfaces carry a prefix counted from their netmask.
 */
#include "platform/net_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <fmt/format.h>

namespace zuno {

namespace {

// These are the first 96 bits of an IPv4-mapped IPv6 address, ::ffff:0:0/96.
constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool IsMapped(const InterfaceAddress& a) {
  return a.ipv6 && std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), a.bytes.begin());
}

// The IPv4 bytes of an IPv4 or mapped address.
const std::uint8_t* V4Bytes(const InterfaceAddress& a) {
  // A mapped address keeps its IPv4 part in the last four bytes.
  return IsMapped(a) ? a.bytes.data() + 12 : a.bytes.data();
}

int PrefixLength(const sockaddr* mask, bool ipv6) {
  if (!mask) return 0;
  const auto* bytes = ipv6 ? reinterpret_cast<const std::uint8_t*>(
                                 &reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr)
                           : reinterpret_cast<const std::uint8_t*>(
                                 &reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
  int bits = 0;
  for (int i = 0; i < (ipv6 ? 16 : 4); ++i) bits += __builtin_popcount(bytes[i]);
  return bits;
}

}  // namespace

InterfaceAddress InterfaceAddress::V4(std::string interface, std::array<std::uint8_t, 4> a,
                                      int prefix) {
  InterfaceAddress out{std::move(interface), false, {}, prefix};
  std::copy(a.begin(), a.end(), out.bytes.begin());
  return out;
}

InterfaceAddress InterfaceAddress::V6(std::string interface, std::array<std::uint8_t, 16> a,
                                      int prefix) {
  return InterfaceAddress{std::move(interface), true, a, prefix};
}

bool InterfaceAddress::IsIPv4() const { return !ipv6 || IsMapped(*this); }

bool InterfaceAddress::IsLoopback() const {
  // Any 127.x.x.x address counts, whether plain or mapped. For IPv6, only ::1 is loopback.
  if (IsIPv4()) return V4Bytes(*this)[0] == 127;
  static constexpr std::array<std::uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                              0, 0, 0, 0, 0, 0, 0, 1};
  return bytes == kLoopback6;
}

std::string InterfaceAddress::IPv4Text() const {
  if (!IsIPv4()) return "";
  const std::uint8_t* b = V4Bytes(*this);
  return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

Result<std::vector<InterfaceAddress>> ListInterfaceAddresses() {
  ifaddrs* list = nullptr;
  // errno is read straight away, so the message names the getifaddrs failure.
  if (::getifaddrs(&list) != 0) return Fail(std::string("getifaddrs: ") + std::strerror(errno));
  std::vector<InterfaceAddress> out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr) continue;
    int family = it->ifa_addr->sa_family;
    // Only IPv4 and IPv6 entries are kept; entries of any other family are skipped.
    if (family != AF_INET && family != AF_INET6) continue;
    InterfaceAddress a;
    a.interface = it->ifa_name ? it->ifa_name : "";
    a.ipv6 = family == AF_INET6;
    if (a.ipv6) {
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in6*>(it->ifa_addr)->sin6_addr, 16);
    } else {
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, 4);
    }
    a.prefix_length = PrefixLength(it->ifa_netmask, a.ipv6);
    out.push_back(std::move(a));
  }
  ::freeifaddrs(list);
  return out;
}

std::optional<InterfaceAddress> ParseIpAddress(std::string_view text) {
  std::string t(text);
  std::array<std::uint8_t, 4> v4;
  if (::inet_pton(AF_INET, t.c_str(), v4.data()) == 1) return InterfaceAddress::V4("", v4, 0);
  std::array<std::uint8_t, 16> v6;
  if (::inet_pton(AF_INET6, t.c_str(), v6.data()) == 1) return InterfaceAddress::V6("", v6, 0);
  return std::nullopt;
}

bool NetworkContains(const InterfaceAddress& network, const InterfaceAddress& ip) {
  const std::uint8_t *net_bytes, *ip_bytes;
  int prefix = network.prefix_length;
  if (network.IsIPv4() && ip.IsIPv4()) {
    net_bytes = V4Bytes(network);
    ip_bytes = V4Bytes(ip);
    if (IsMapped(network)) prefix -= 96;
    prefix = std::clamp(prefix, 0, 32);
  } else if (!network.IsIPv4() && !ip.IsIPv4()) {
    net_bytes = network.bytes.data();
    ip_bytes = ip.bytes.data();
    prefix = std::clamp(prefix, 0, 128);
  } else {
    // An IPv4 address never lies in an IPv6 network, and an IPv6 address never lies in an IPv4
    // one.
    return false;
  }
  // Compares one byte at a time. With prefix 20 the masks are FF, FF and then F0 for the last four
  // bits. Prefix 0 skips the loop and matches any address of the same family.
  for (int bit = 0; bit < prefix; bit += 8) {
    int bits = std::min(8, prefix - bit);
    std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - bits));
    if ((net_bytes[bit / 8] & mask) != (ip_bytes[bit / 8] & mask)) return false;
  }
  return true;
}

std::optional<InterfaceAddress> ResolveHostName(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only the first result is used. A failed lookup or an empty list gives nothing.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  std::optional<InterfaceAddress> out;
  if (found->ai_family == AF_INET) {
    std::array<std::uint8_t, 4> a;
    std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
    out = InterfaceAddress::V4("", a, 0);
  } else if (found->ai_family == AF_INET6) {
    std::array<std::uint8_t, 16> a;
    std::memcpy(a.data(), &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr, 16);
    out = InterfaceAddress::V6("", a, 0);
  }
  ::freeaddrinfo(found);
  return out;
}

}  // namespace zuno
