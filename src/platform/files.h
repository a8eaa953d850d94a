#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/error.h"

namespace zuno {

Result<std::string> ReadFile(const std::filesystem::path& path);

// Writes to a temporary file in the same directory, flushes it to disk, then
// renames it over `path`: a reader or a crash sees the old file or the new one.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode);

// mkdir -p with mode 0755.
Status MakeDirs(const std::filesystem::path& dir);

}  // namespace zuno
