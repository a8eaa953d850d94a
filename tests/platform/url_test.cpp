/*
 * Checks UrlHostName, which returns a URL's host without port, user info or IPv6 brackets, an
 * empty string when there is no scheme, and nothing for an unclosed bracket or a space in the
 * host.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(UrlHostName, HostWithoutPortOrBrackets) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://192.168.1.30:8080", "192.168.1.30"},
      {"http://kiosk2.local:8080/api", "kiosk2.local"},
      {"https://user:pw@kiosk2/x", "kiosk2"},
      {"http://[fe80::1]:8080", "fe80::1"},
      {"http://[fe80::1", std::nullopt},
      {"192.168.1.30:8080", ""},  // no scheme: no authority
      {"kiosk2", ""},
      {"http://kiosk 2", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(UrlHostName(url), host) << url;
}

}  // namespace
}  // namespace zuno
