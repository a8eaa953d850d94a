#pragma once
// Values fixed when the program is built.

#include <string_view>

namespace zuno {

// The program's version; "dev" marks a development build.
extern const std::string_view Version;
// The administration server used wherever no URL is configured.
extern const std::string_view DefaultAdminURL;

inline bool IsDevBuild() { return Version == "dev"; }

}  // namespace zuno
