#include "platform/paths.h"

#include <vector>

namespace zuno {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path keeps leading ".."
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& root,
                                                  std::string_view relative) {
  // Catalogue paths are written with and without a leading "/" (the web
  // client's "/images/..."); both name the same file below the root.
  while (relative.starts_with('/')) relative.remove_prefix(1);
  std::string clean = CleanPath(relative);
  if (clean == ".." || clean.starts_with("../")) return std::nullopt;
  return root / clean;
}

}  // namespace zuno
