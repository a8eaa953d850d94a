#pragma once
// Lexical path handling for paths that come from requests and catalogues.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuno {

// Slash-path cleaning: collapses repeated separators, drops "." elements and
// resolves ".." against the element before it; "" becomes ".".
std::string CleanPath(std::string_view path);

// `relative` joined below `root` as a path join does ("/images/a.png" is
// root/images/a.png), or nothing when the joined path would leave the root.
std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& root,
                                                  std::string_view relative);

}  // namespace zuno
