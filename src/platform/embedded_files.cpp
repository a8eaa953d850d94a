/*
 * Looks up files compiled into the program by binary search over the name-sorted entry table,
 * after rejecting names that are not clean relative paths.
 */
#include "platform/embedded_files.h"

#include <algorithm>

#include "platform/embedded_entry.h"

namespace zuno {

bool IsValidRelativeName(std::string_view name) {
  if (name.empty()) return false;
  std::size_t i = 0;
  for (;;) {
    std::size_t end = name.find('/', i);
    // The name is split at each '/'. For example, "a//b" yields an empty middle part and "a/" an
    // empty last part, and both are rejected.
    std::string_view part = name.substr(i, end == std::string_view::npos ? end : end - i);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    i = end + 1;
  }
}

std::optional<std::string_view> EmbeddedFile(std::string_view name) {
  if (!IsValidRelativeName(name)) return std::nullopt;
  auto entries = EmbeddedEntries();
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const EmbeddedEntry& e, std::string_view n) { return e.name < n; });
  if (it == entries.end() || it->name != name) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(it->begin),
                          static_cast<std::size_t>(it->end - it->begin));
}

}  // namespace zuno
