#pragma once
// Small shell scripts standing in for system programs (lp, lpstat, ...). The
// runner finds programs in the fake directory first, as if it led PATH.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace zuno::test {

class FakePrograms {
 public:
  explicit FakePrograms(std::filesystem::path dir);

  // Writes an executable "#!/bin/sh" script called `name`.
  void Add(std::string_view name, std::string_view script) const;
  CommandRunner Runner() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace zuno::test
