#pragma once
// The machine's interface addresses, behind a replaceable lister.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace zuno {

struct InterfaceAddress {
  std::string interface;
  bool ipv6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 uses the first four
  int prefix_length = 0;

  static InterfaceAddress V4(std::string interface, std::array<std::uint8_t, 4> a, int prefix);
  static InterfaceAddress V6(std::string interface, std::array<std::uint8_t, 16> a, int prefix);

  // IPv4, or IPv4 written in IPv6-mapped form (::ffff:a.b.c.d).
  bool IsIPv4() const;
  bool IsLoopback() const;
  // Dotted decimal of an IPv4 address; "" otherwise.
  std::string IPv4Text() const;
};

using InterfaceLister = std::function<Result<std::vector<InterfaceAddress>>()>;

// An IPv4 or IPv6 literal (without brackets) as an address of prefix 0.
std::optional<InterfaceAddress> ParseIpAddress(std::string_view text);
// Whether `ip` lies in the network of `network`'s address and prefix length.
// IPv4 and IPv4-mapped forms compare as IPv4.
bool NetworkContains(const InterfaceAddress& network, const InterfaceAddress& ip);

// The first address the system resolver gives for a host name.
using NameResolver = std::function<std::optional<InterfaceAddress>(const std::string& host)>;
std::optional<InterfaceAddress> ResolveHostName(const std::string& host);

// The operating system's list, in its order.
Result<std::vector<InterfaceAddress>> ListInterfaceAddresses();

}  // namespace zuno
