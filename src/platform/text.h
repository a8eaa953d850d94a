#pragma once
// Small text helpers shared by parsers and messages.

#include <string>
#include <string_view>

namespace zuno {

// Without leading and trailing white space (space, tab, CR, LF, VT, FF).
std::string_view TrimSpace(std::string_view s);

// The first letter in lower case: system messages ("No such file ...") read
// as the tail of our own ("open x: no such file ...").
std::string LowerFirst(std::string s);

}  // namespace zuno
