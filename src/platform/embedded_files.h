#pragma once
// Files compiled into the program: the web client (build/client/...), the
// font (fonts/...) and the built-in images (images/...).

#include <optional>
#include <string_view>

namespace zuno {

// The bytes of a regular embedded file. Only valid, clean relative names are
// found: no leading or trailing "/", no empty, "." or ".." elements.
std::optional<std::string_view> EmbeddedFile(std::string_view name);

// The same name rule, for other file trees addressed the same way.
bool IsValidRelativeName(std::string_view name);

}  // namespace zuno
