#pragma once
// Just enough URL reading for addresses from the catalogue.

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

// The host of "scheme://[user@]host[:port]/...", without port or IPv6
// brackets: "" when the URL has no authority, nothing when it is malformed.
std::optional<std::string> UrlHostName(std::string_view url);

}  // namespace zuno
