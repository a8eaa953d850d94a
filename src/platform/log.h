#pragma once
// Diagnostic lines on standard output, one whole line per call, safe from any thread.

#include <string_view>

#include <fmt/format.h>

namespace zuno {

void LogLine(std::string_view line);

template <class... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  LogLine(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace zuno
