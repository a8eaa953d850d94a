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

// `relative` joined below `root`, or nothing when the cleaned path would leave
// the root (it is absolute or begins with "..").
std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& root,
                                                  std::string_view relative);

}  // namespace zuno
