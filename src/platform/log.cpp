/*
 * Writes each line and its newline under one static mutex, then flushes, so lines never
 * interleave.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace zuno {

void LogLine(std::string_view line) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace zuno
