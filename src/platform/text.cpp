/*
 * Trims ASCII white space from a view and lower-cases the first byte of a string.
 */
#include "platform/text.h"

#include <cctype>

namespace zuno {

std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

std::string LowerFirst(std::string s) {
  // The unsigned char cast keeps tolower defined for bytes above 127.
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace zuno
