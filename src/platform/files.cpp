/*
 * Reads whole files into strings and writes whole files through a temporary sibling that is synced
 * and then renamed over the target. Each error names the failing step, the path and the system's
 * message. A scope guard closes each descriptor on every return, including the error returns
 * inside the loops. Both loops retry a call that a signal interrupted.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuno {

namespace {

// Reads errno, so it must run straight after the failing call, before anything else can change
// errno.
std::unexpected<Error> SystemError(std::string_view what, const std::filesystem::path& path) {
  return Fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> ReadFile(const std::filesystem::path& path) {
  FileDescriptor f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return SystemError("open", path);
  // Read straight into a buffer of the file's size (one more byte to see the
  // end); files that grow or report no size (/proc, pipes) grow it as they go.
  struct stat st;
  // Example: a 1000-byte file gets a 1001-byte buffer, so the first read returns 1000 and the next
  // returns 0. A size of 0 starts with one byte.
  std::size_t size = ::fstat(f.fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::string data(size + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    // Grows by doubling, with at least 64 KiB.
    if (used == data.size()) data.resize(std::max<std::size_t>(data.size() * 2, 65536));
    ssize_t n = ::read(f.fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("read", path);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  return data;
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode) {
  std::string temp = path.string() + ".tmp-XXXXXX";
  // mkostemp rewrites the XXXXXX in place, so temp then holds the real name.
  FileDescriptor f{::mkostemp(temp.data(), O_CLOEXEC)};
  if (f.fd < 0) return SystemError("create", temp);
  auto fail = [&](std::string_view what) {
    // The message is built before unlink, which could overwrite errno.
    auto err = SystemError(what, temp);
    ::unlink(temp.c_str());
    return err;
  };
  if (::fchmod(f.fd, mode) != 0) return fail("chmod");
  for (std::size_t done = 0; done < data.size();) {
    ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(f.fd) != 0) return fail("sync");
  // The temporary file sits in the same directory, so rename replaces the target in one step. If
  // rename fails, the temporary file is removed.
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename");
  return {};
}

Status MakeDirs(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail("mkdir " + dir.string() + ": " + ec.message());
  return {};
}

}  // namespace zuno
