/*
 * Converts a UUID between text and 16 bytes. Parse strips an optional urn:uuid: prefix or braces,
 * checks that 32 or 36 characters remain, then reads two hex digits per byte and expects hyphens
 * at fixed offsets in the 36-character form. ToString writes the lower-case hyphenated form.
 */
#include "platform/uuid.h"

namespace zuno {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<Uuid> Uuid::Parse(std::string_view text) {
  std::string_view s = text;
  // 45 is the 9-character prefix plus 36, so only the hyphenated form may carry a prefix or
  // braces.
  if (s.size() == 45 && (s.starts_with("urn:uuid:") || s.starts_with("URN:UUID:"))) {
    s.remove_prefix(9);
  } else if (s.size() == 38 && s.front() == '{' && s.back() == '}') {
    s = s.substr(1, 36);
  }
  bool hyphenated = s.size() == 36;
  // The message reports the length of the text as given, before any prefix or braces were
  // stripped.
  if (!hyphenated && s.size() != 32) return Fail("invalid UUID length: " + std::to_string(text.size()));

  Uuid id;
  std::size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // 8, 13, 18 and 23 are where pos stands before bytes 4, 6, 8 and 10, the same breaks ToString
    // writes.
    if (hyphenated && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) {
      if (s[pos] != '-') return Fail("invalid UUID format");
      ++pos;
    }
    int hi = HexValue(s[pos]), lo = HexValue(s[pos + 1]);
    if (hi < 0 || lo < 0) return Fail("invalid UUID format");
    id.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    pos += 2;
  }
  return id;
}

std::string Uuid::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xf];
  }
  return out;
}

}  // namespace zuno
