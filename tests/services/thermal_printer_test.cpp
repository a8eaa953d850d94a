/*
 * Tests the bytes ThermalPrinter writes: the raster header and bit packing, the black/white
 * threshold, exact command bytes, file mode, open errors, stall handling and exclusive use of one
 * device path. PrintToFile opens a printer on a file, prints one bitmap, closes it and reads the
 * file back. The stall tests use a pipe whose reader never reads, opened through /proc/self/fd.
 */
#include "services/printing/thermal_printer.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using test::Hex;
using test::ReadAll;

std::string PrintToFile(const test::TempDir& dir, const Image& image) {
  auto path = dir.path() / "receipt.bin";
  auto printer = NewThermalPrinter(path.string());
  EXPECT_TRUE(printer) << printer.error().message;
  EXPECT_TRUE(printer->PrintBitmap(image));
  printer->Close();
  return ReadAll(path);
}

// The header is "1D 76 30 00", then bytes per row and row count, each low byte first. For 404
// dots, rounding up gives 51 (0x33) bytes per row; 384 rows is "80 01". A zero-height image sends
// the header only.
TEST(ThermalPrinterTest, RasterHeaderAndRowLengths) {
  struct Case {
    int width, height;
    std::string header;
    int row_bytes;
  };
  const Case cases[] = {
      {384, 384, "1D 76 30 00 30 00 80 01", 48},
      {404, 100, "1D 76 30 00 33 00 64 00", 51},
      {200, 108, "1D 76 30 00 19 00 6C 00", 25},
      {384, 0, "1D 76 30 00 30 00 00 00", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    test::TempDir dir;
    std::string bytes = PrintToFile(dir, Image::Filled(c.width, c.height));
    ASSERT_EQ(bytes.size(), 8u + std::size_t(c.row_bytes) * c.height);
    EXPECT_EQ(Hex(bytes.substr(0, 8)), c.header);
  }
}

// 404 dots fill 50 bytes, covering 400 dots, and the last byte holds the remaining 4 dots as F0;
// the four padding bits stay 0, which is white.
TEST(ThermalPrinterTest, PaddingDotsPastTheImageStayWhite) {
  test::TempDir dir;
  std::string bytes = PrintToFile(dir, Image::Filled(404, 100, 0x000000FF));
  for (int row = 0; row < 100; ++row) {
    std::string_view r = std::string_view(bytes).substr(8 + row * 51, 51);
    ASSERT_EQ(r.find_first_not_of('\xFF'), 50u) << "row " << row;
    ASSERT_EQ(static_cast<unsigned char>(r[50]), 0xF0) << "row " << row;
  }
}

// Ten dots take two bytes: dot 0 is the top bit of the first byte (80), and dot 9 is the second
// bit of the second byte (40).
TEST(ThermalPrinterTest, LeftmostDotIsTheMostSignificantBit) {
  test::TempDir dir;
  Image image = Image::Filled(10, 1);
  image.At(0, 0)[0] = image.At(0, 0)[1] = image.At(0, 0)[2] = 0;
  image.At(9, 0)[0] = image.At(9, 0)[1] = image.At(9, 0)[2] = 0;
  EXPECT_EQ(Hex(PrintToFile(dir, image).substr(8)), "80 40");
}

// The L values are luminance on a 0 to 65535 scale, after blending over white paper: grey 127
// gives 127 × 257 = 32639. The black threshold lies between 32639 and 32896.
TEST(ThermalPrinterTest, BlackOrWhiteOverPaper) {
  struct Case {
    std::uint8_t r, g, b, a;
    bool black;
  };
  const Case cases[] = {
      {127, 127, 127, 255, true},   // L = 32639
      {128, 128, 128, 255, false},  // L = 32896
      {0, 0, 0, 0, false},          // fully transparent
      {0, 0, 0, 128, true},         // black at alpha 128 over white: L = 32639
      {0, 0, 0, 127, false},        // L = 32896
      {255, 0, 0, 255, true},       // red is dark to a thermal head: L = 19594
      {0, 255, 0, 255, false},      // green: L = 38469
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBlackDot(c.r, c.g, c.b, c.a), c.black)
        << int(c.r) << "," << int(c.g) << "," << int(c.b) << " alpha " << int(c.a);
  }
}

// The file held longer text beforehand, so getting exactly 31 bytes (7 initialise, 19 text, 2
// feeds, 3 cut) shows that opening truncates it.
TEST(ThermalPrinterTest, CommandsAreSentByteExact) {
  test::TempDir dir;
  auto path = dir.path() / "receipt.bin";
  dir.Write("receipt.bin", "old contents that must be truncated");
  auto printer = NewThermalPrinter(path.string());
  ASSERT_TRUE(printer);
  ASSERT_TRUE(printer->Initialize());
  ASSERT_TRUE(printer->PrintText("Order Ref: 03-0042\n"));
  ASSERT_TRUE(printer->LineFeed(2));
  ASSERT_TRUE(printer->Cut());
  ASSERT_TRUE(printer->Close());
  EXPECT_EQ(ReadAll(path), std::string("\x1b\x40\x1b\x37\x64\x02\x00Order Ref: 03-0042\n\n\n\x1d\x56\x01", 31));
}

// The umask is fixed at 022 only around the open, so the mode checked does not depend on the test
// runner's umask.
TEST(ThermalPrinterTest, NewFileGetsMode0644) {
  test::TempDir dir;
  mode_t old = ::umask(022);
  auto printer = NewThermalPrinter((dir.path() / "receipt.bin").string());
  ::umask(old);
  ASSERT_TRUE(printer);
  struct stat st;
  ASSERT_EQ(::stat((dir.path() / "receipt.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The message carries the path and the system's text for the failed open.
TEST(ThermalPrinterTest, OpenFailureCarriesTheSystemMessage) {
  test::TempDir dir;
  std::string path = (dir.path() / "no-such-dir" / "lp9").string();
  auto printer = NewThermalPrinter(path);
  ASSERT_FALSE(printer);
  EXPECT_EQ(printer.error().message,
            "failed to open printer device: open " + path + ": no such file or directory");
}

// A device that takes nothing more: a pipe whose reader never reads, filled up.
struct StalledDevice {
  // The constructor shrinks the pipe and fills it with non-blocking one-byte writes of 'x' until a
  // write fails, so the device is full before any printer opens it.
  int fds[2];
  StalledDevice() {
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    while (::write(fds[1], "x", 1) == 1) {
    }
  }
  ~StalledDevice() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fds[1]); }
  // Drain reads without blocking until the pipe is empty; anything other than 'x' would be bytes
  // the printer managed to send.
  std::string Drain() const {
    std::string out;
    char buf[4096];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }
};

// Initialize fails after the 50 ms timeout, later calls fail at once, and the drained pipe holds
// only the filler.
TEST(ThermalPrinterTest, StalledDeviceFailsAfterTheTimeoutAndSendsNothingMore) {
  StalledDevice device;
  auto printer = NewThermalPrinter(device.path(), std::chrono::milliseconds(50));
  ASSERT_TRUE(printer) << printer.error().message;
  auto st = printer->Initialize();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message.find("device stopped taking data"), std::string::npos);
  EXPECT_FALSE(printer->PrintText("more"));  // at once: the stream is already broken
  EXPECT_EQ(device.Drain().find_first_not_of('x'), std::string::npos);
}

// A second printer on the same path blocks in NewThermalPrinter until the first closes; the 50 ms
// sleep checks it is still waiting.
TEST(ThermalPrinterTest, JobsOnOneDeviceTakeTurns) {
  test::TempDir dir;
  std::string path = (dir.path() / "receipt.bin").string();
  auto first = NewThermalPrinter(path);
  ASSERT_TRUE(first);
  std::atomic<bool> second_opened = false;
  std::thread other([&] {
    auto second = NewThermalPrinter(path);
    second_opened = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_opened);
  first->Close();
  other.join();
  EXPECT_TRUE(second_opened);
}

}  // namespace
}  // namespace zuno
