#pragma once
// The ESC/POS receipt printer driver: raw bytes to a character device (or a
// regular file, which receives exactly what a printer would).

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace zuno {

// Each write gives up after this long; a printer that stopped taking data
// must not hold a request for ever.
inline constexpr std::chrono::milliseconds kPrinterWriteTimeout{10'000};

// One open printer job. Jobs on the same device path run one at a time: the
// handle holds that device's lock from open to Close, so receipts never interleave.
class ThermalPrinter {
 public:
  ThermalPrinter(ThermalPrinter&&) noexcept;
  ThermalPrinter& operator=(ThermalPrinter&&) = delete;
  ~ThermalPrinter();

  const std::string& devicePath() const { return devicePath_; }

  // ESC @, then ESC 7 100 2 0; the second is not sent when the first fails.
  Status Initialize();
  // The bytes unchanged, in one write.
  Status PrintText(std::string_view text);
  Status LineFeed(int n);
  // One raster image (GS v 0), converted and written row by row.
  Status PrintBitmap(const Image& image);
  Status Cut();
  Status Close();

  // Any control sequence, in a write of its own.
  Status Send(std::string_view bytes) { return PrintText(bytes); }

 private:
  friend Result<ThermalPrinter> NewThermalPrinter(std::string_view, std::chrono::milliseconds);
  ThermalPrinter(std::string path, int fd, std::unique_lock<std::mutex> job);

  std::string devicePath_;
  int device_ = -1;
  bool stalled_ = false;  // a write timed out; the stream is broken from here on
  bool wait_for_room_ = true;  // devices and pipes; a regular file always takes data
  std::chrono::milliseconds timeout_ = kPrinterWriteTimeout;
  std::unique_lock<std::mutex> job_;
};

// A path under /dev/ is opened as a device (write-only, blocking); any other
// path as a file, created 0644 or truncated.
Result<ThermalPrinter> NewThermalPrinter(std::string_view path,
                                         std::chrono::milliseconds write_timeout = kPrinterWriteTimeout);

// Clears O_NONBLOCK so that writes wait for the device; failures are ignored.
void clearNonBlock(int fd);

// The black-or-white rule for one straight-alpha 8-bit pixel laid over white
// paper: 16-bit components (c x 257), premultiplied, the paper showing through
// what alpha leaves, luminance (299 R + 587 G + 114 B) / 1000 below 0x8000.
inline bool IsBlackDot(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t a8) {
  if (a8 == 255) return 257u * (299u * r8 + 587u * g8 + 114u * b8) < 0x8000u * 1000;  // the common case
  if (a8 == 0) return false;
  std::uint32_t paper = 65535 - a8 * 257u;
  std::uint32_t r = r8 * 257u * a8 / 255 + paper, g = g8 * 257u * a8 / 255 + paper, b = b8 * 257u * a8 / 255 + paper;
  return (299 * r + 587 * g + 114 * b) / 1000 < 0x8000;
}

namespace escpos {
inline constexpr std::string_view kInit = "\x1b\x40";
inline constexpr std::string_view kControlParameters{"\x1b\x37\x64\x02\x00", 5};
inline constexpr std::string_view kAlignCenter = "\x1b\x61\x01";
inline constexpr std::string_view kAlignLeft{"\x1b\x61\x00", 3};
inline constexpr std::string_view kModeLarge = "\x1b\x21\x38";
inline constexpr std::string_view kModeNormal{"\x1b\x21\x00", 3};
inline constexpr std::string_view kBoldOn = "\x1b\x45\x01";
inline constexpr std::string_view kBoldOff{"\x1b\x45\x00", 3};
inline constexpr std::string_view kPartialCut = "\x1d\x56\x01";
}  // namespace escpos

}  // namespace zuno
