/*
 * Writes shell scripts into a directory and returns a CommandRunner that runs them in place of
 * real programs. A bare command name with a script of that name is turned into the script's path.
 * The directory is also put at the front of PATH for the child.
 */
#include "support/fake_programs.h"

#include <cstdlib>
#include <fstream>

namespace zuno::test {

FakePrograms::FakePrograms(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
}

void FakePrograms::Add(std::string_view name, std::string_view script) const {
  auto path = dir_ / name;
  // Each script runs under /bin/sh, with the given text as its body.
  std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
  std::filesystem::permissions(path, std::filesystem::perms(0755));
}

CommandRunner FakePrograms::Runner() const {
  return [dir = dir_](const std::vector<std::string>& argv, const CommandOptions& options) {
    std::vector<std::string> args = argv;
    // Only names without a slash that have a matching script are rewritten; any other command runs
    // as given.
    if (!args.empty() && args[0].find('/') == std::string::npos && std::filesystem::exists(dir / args[0])) {
      args[0] = (dir / args[0]).string();
    }
    CommandOptions with_path = options;
    const char* path = std::getenv("PATH");
    // The script directory comes first in PATH, so scripts calling other commands also find the
    // fakes, and "/usr/bin:/bin" is used when PATH is unset.
    with_path.env.push_back("PATH=" + dir.string() + ":" + (path ? path : "/usr/bin:/bin"));
    return RunCommand(args, with_path);
  };
}

}  // namespace zuno::test
