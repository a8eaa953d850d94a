#pragma once
// Runs a program found on the search path with an argument vector: never a
// shell, output captured, always waited for.

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace zuno {

struct CommandOptions {
  // "NAME=value" entries added to (or replacing in) the inherited environment.
  std::vector<std::string> env;
  // Standard error goes to `out` too, interleaved as the program wrote it.
  bool merge_output = false;
};

struct CommandResult {
  int exit_code = 0;  // 128 + signal number when the program was killed
  std::string out;
  std::string err;
};

// A failure to start the program is an error; a non-zero exit is not.
Result<CommandResult> RunCommand(const std::vector<std::string>& argv,
                                 const CommandOptions& options = {});

// The injectable form services take, so tests can replace the system's programs.
using CommandRunner =
    std::function<Result<CommandResult>(const std::vector<std::string>&, const CommandOptions&)>;

}  // namespace zuno
