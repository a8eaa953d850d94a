/*
 * Drives an ESC/POS printer through a raw file descriptor. NewThermalPrinter takes the per-path
 * lock from LockDevice, opens the path and builds a ThermalPrinter that holds both until Close.
 * Every output method goes through PrintText. PrintText uses poll to wait for the device to take
 * data, against one deadline per call, and marks the handle stalled after a timeout.
 */
#include "services/printing/thermal_printer.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace zuno {

namespace {

std::string SystemMessage(int err) { return LowerFirst(std::strerror(err)); }

// One mutex per device path, kept for the life of the process (a kiosk has a
// handful of printers).
std::unique_lock<std::mutex> LockDevice(const std::string& path) {
  static std::mutex table_mu;
  static std::map<std::string, std::unique_ptr<std::mutex>> table;
  std::mutex* device_mu;
  {
    std::lock_guard lock(table_mu);
    auto& slot = table[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    device_mu = slot.get();
  }
  return std::unique_lock(*device_mu);
}

// Waits up to `left` for the device to take data; false when it did not.
bool WaitForRoom(int fd, std::chrono::milliseconds left, int& error) {
  for (;;) {
    pollfd pfd{fd, POLLOUT, 0};
    // A deadline already passed becomes 0, so poll only checks readiness and returns at once.
    int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout returns false with error 0; a poll failure returns false with errno.
    error = ready < 0 ? errno : 0;
    return ready > 0;
  }
}

}  // namespace

void clearNonBlock(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

Result<ThermalPrinter> NewThermalPrinter(std::string_view path, std::chrono::milliseconds write_timeout) {
  std::string p(path);
  // The lock is taken before open, so a second job on the same path waits here until the first one
  // calls Close.
  auto job = LockDevice(p);
  bool device = p.size() >= 5 && p.starts_with("/dev/");
  // O_NONBLOCK keeps open from waiting on the device. It is cleared right after, so writes block,
  // bounded by the poll in PrintText.
  int fd = device ? ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                  : ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return Fail("failed to open printer device: open " + p + ": " + SystemMessage(errno));
  }
  if (device) clearNonBlock(fd);
  ThermalPrinter printer(std::move(p), fd, std::move(job));
  printer.timeout_ = write_timeout;
  struct stat st;
  // An fstat failure counts as not regular, so the handle keeps waiting for room.
  printer.wait_for_room_ = !(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
  return printer;
}

ThermalPrinter::ThermalPrinter(std::string path, int fd, std::unique_lock<std::mutex> job)
    : devicePath_(std::move(path)), device_(fd), job_(std::move(job)) {}

ThermalPrinter::ThermalPrinter(ThermalPrinter&& o) noexcept
    : devicePath_(std::move(o.devicePath_)),
      device_(std::exchange(o.device_, -1)),
      stalled_(o.stalled_),
      wait_for_room_(o.wait_for_room_),
      timeout_(o.timeout_),
      job_(std::move(o.job_)) {}

ThermalPrinter::~ThermalPrinter() { Close(); }

Status ThermalPrinter::Close() {
  Status result;
  if (device_ >= 0) {
    if (::close(device_) != 0) result = Fail("close " + devicePath_ + ": " + SystemMessage(errno));
    device_ = -1;
  }
  // The lock is released even when close fails, and a second Close does nothing.
  if (job_.owns_lock()) job_.unlock();
  return result;
}

Status ThermalPrinter::PrintText(std::string_view data) {
  auto failure = [&](const std::string& why) { return Fail("write " + devicePath_ + ": " + why); };
  if (device_ < 0) return failure("file already closed");
  if (stalled_) return failure("device stopped taking data");
  // The deadline covers the whole call, not each write, so a slow trickle of partial writes still
  // fails after timeout_.
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  while (!data.empty()) {
    // Wait for room first, so a device that takes nothing fails at the deadline.
    if (wait_for_room_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      int error = 0;
      if (!WaitForRoom(device_, left, error)) {
        if (error) return failure(SystemMessage(error));
        // Once stalled, every later write on this handle fails at once.
        stalled_ = true;
        return failure("device stopped taking data");
      }
    }
    ssize_t n = ::write(device_, data.data(), data.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return failure(SystemMessage(errno));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status ThermalPrinter::Initialize() {
  if (auto st = Send(escpos::kInit); !st) return st;
  return Send(escpos::kControlParameters);
}

Status ThermalPrinter::LineFeed(int n) {
  for (int i = 0; i < n; ++i) {
    if (auto st = PrintText("\n"); !st) return st;
  }
  return {};
}

Status ThermalPrinter::Cut() { return Send(escpos::kPartialCut); }

Status ThermalPrinter::PrintBitmap(const Image& image) {
  const int w = image.width, h = image.height;
  // Rows are padded to whole bytes: width 200 gives 25 bytes, width 201 gives 26.
  const int row_bytes = (w + 7) / 8;
  const char header[8] = {0x1d, 0x76, 0x30, 0x00,
                          char(row_bytes % 256), char(row_bytes / 256), char(h % 256), char(h / 256)};
  if (auto st = PrintText({header, sizeof header}); !st) return st;
  std::vector<char> row(static_cast<std::size_t>(row_bytes));
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const std::uint8_t* px = image.At(0, y);
    for (int x = 0; x < w; ++x, px += 4) {
      // Pixels pack most significant bit first: x = 9 sets bit 0x40 of byte 1.
      if (IsBlackDot(px[0], px[1], px[2], px[3])) row[x / 8] |= char(0x80 >> (x % 8));
    }
    // Each row is a separate PrintText call, so the timeout applies per row rather than to the
    // whole image.
    if (auto st = PrintText({row.data(), row.size()}); !st) return st;
  }
  return {};
}

}  // namespace zuno
