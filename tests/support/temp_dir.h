#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <filesystem>
#include <string_view>

namespace zuno::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` at `relative`, creating its directories.
  std::filesystem::path Write(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zuno::test
