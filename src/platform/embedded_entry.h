#pragma once
// The table the build writes for embedded_files.cpp (see cmake/embed_files.cmake).

#include <span>
#include <string_view>

namespace zuno {

struct EmbeddedEntry {
  std::string_view name;
  const unsigned char* begin;
  const unsigned char* end;
};

// Sorted by name.
std::span<const EmbeddedEntry> EmbeddedEntries();

}  // namespace zuno
