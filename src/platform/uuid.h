#pragma once
// A 128-bit identifier, written in canonical lower-case 8-4-4-4-12 form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace zuno {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Accepts the canonical form in either case, {braced}, urn:uuid: and 32 bare hex digits.
  static Result<Uuid> Parse(std::string_view text);
  std::string ToString() const;
  bool IsNil() const { return bytes == std::array<std::uint8_t, 16>{}; }
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

}  // namespace zuno
