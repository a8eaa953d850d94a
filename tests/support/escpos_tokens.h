#pragma once
// Splits the bytes sent to a receipt printer into readable pieces, so a test
// can compare a whole receipt: commands as hex ("1B 61 01"), raster images as
// "IMG <bytes per row>x<rows>", text up to and including each line feed.

#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace zuno::test {

inline std::vector<std::string> EscPosTokens(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto take = [&](std::size_t n) {
    n = std::min(n, s.size() - i);
    out.push_back(Hex(s.substr(i, n)));
    i += n;
  };
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c == 0x1B && i + 1 < s.size()) {
      char cmd = s[i + 1];
      take(cmd == '@' ? 2 : cmd == '7' ? 5 : 3);
    } else if (c == 0x1D && i + 7 < s.size() && s[i + 1] == 'v') {
      auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
      std::size_t row_bytes = byte(4) | byte(5) << 8, rows = byte(6) | byte(7) << 8;
      out.push_back("IMG " + std::to_string(row_bytes) + "x" + std::to_string(rows));
      i += 8 + row_bytes * rows;
    } else if (c == 0x1D) {
      take(3);
    } else {
      std::size_t end = i;
      while (end < s.size() && s[end] != '\n' && s[end] != 0x1B && s[end] != 0x1D) ++end;
      if (end < s.size() && s[end] == '\n') ++end;
      out.emplace_back(s.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

}  // namespace zuno::test
