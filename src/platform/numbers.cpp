/*
 * Parses base-10 text into an int64 with std::from_chars, removing a leading "+" first and
 * refusing any trailing text.
 */
#include "platform/numbers.h"

#include <charconv>

namespace zuno {

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  // from_chars takes "-" but not "+".
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  // Refuses "++5", a lone "-", and an empty view, including one left by a lone "+".
  if (text.empty() || text[0] == '+' || (text[0] == '-' && text.size() == 1)) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace zuno
