/*
 * Extracts the host from a URL by plain string scanning. SchemeLength finds a leading "scheme:",
 * and UrlHostName skips it, cuts the authority out after "//", then drops user info, IPv6 brackets
 * and the port. The host itself is neither decoded nor checked.
 */
#include "platform/url.h"

#include <cctype>

namespace zuno {

namespace {

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
std::size_t SchemeLength(std::string_view url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
  std::size_t i = 1;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                            url[i] == '-' || url[i] == '.')) {
    ++i;
  }
  return i < url.size() && url[i] == ':' ? i : 0;
}

}  // namespace

std::optional<std::string> UrlHostName(std::string_view url) {
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  std::size_t scheme = SchemeLength(url);
  std::string_view rest = scheme ? url.substr(scheme + 1) : url;
  // Without "//", as in "mailto:x" or a bare relative path, there is no authority and the empty
  // string is the answer.
  if (!rest.starts_with("//")) return std::string();
  // When no "/", "?" or "#" follows, find_first_of gives npos, and npos - 2 is still larger than
  // the rest, so substr keeps everything to the end.
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // rfind makes the last "@" the end of the user info.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(authority.substr(1, close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

}  // namespace zuno
