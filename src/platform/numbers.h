#pragma once
// Whole numbers from request text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuno {

// Base 10, an optional "+" or "-", leading zeros allowed, nothing else; out
// of range is nothing.
std::optional<std::int64_t> ParseInt64(std::string_view text);

}  // namespace zuno
