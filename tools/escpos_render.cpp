// escpos-render: draws the ESC/POS bytes the kiosk sends to a receipt printer
// as a PNG of the 384-dot paper, so that a person can read a receipt and a
// test can scan its codes.
//
//   escpos-render [--margin N] IN.bin OUT.png
//
// Understood: ESC @, ESC 7 n1 n2 n3, ESC a n, ESC ! n, ESC E n, LF, text,
// GS v 0 (raster image) and GS V (cut). Anything else is reported and the
// tool exits 1. --margin adds N white dots around the paper (scanners want a
// quiet zone that a 384-dot QR code leaves no room for).

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/font.h"
#include "platform/image.h"
#include "services/printing/photo_composite.h"

namespace {

using zuno::Image;

constexpr int kPaperWidth = 384;
constexpr int kFontSize = 20;    // about Font A's 12 x 24 cell
constexpr int kLineHeight = 24;

// The paper as it comes out of the printer, growing downwards.
class Paper {
 public:
  explicit Paper(const zuno::Font& font) : font_(font) {}

  void Reset() { align_ = 0, mode_ = 0, bold_ = false; }
  void SetAlign(int n) { align_ = (n == 1 || n == '1') ? 1 : (n == 2 || n == '2') ? 2 : 0; }
  void SetMode(int n) { mode_ = n; }
  void SetBold(int n) { bold_ = n & 1; }
  void AddText(std::string_view text) { line_ += text; }

  // LF: prints the pending text, or feeds one empty line.
  void LineFeed() {
    int scale = (mode_ & 0x30) ? 2 : 1;
    int size = kFontSize * scale;
    auto face = zuno::SizedFace::Make(font_, size);
    std::string rest = line_;
    line_.clear();
    do {
      std::string piece = FitLine(*face, rest);
      Grow(kLineHeight * scale);
      int width = face->Measure(piece);
      int baseline = y_ + size;
      for (int dx = 0; dx < (Bold() ? 2 : 1); ++dx) {
        face->Draw(image_, AlignedX(width) + dx, baseline, piece, 0x000000FF);
      }
      y_ += kLineHeight * scale;
    } while (!rest.empty());
  }

  // GS v 0: rows of `row_bytes` bytes, most significant bit leftmost.
  void Raster(int row_bytes, int rows, const unsigned char* data) {
    int x0 = AlignedX(row_bytes * 8);
    Grow(rows);
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < row_bytes * 8; ++x) {
        if (!(data[r * row_bytes + x / 8] & (0x80 >> (x % 8)))) continue;
        int px = x0 + x;
        if (px >= 0 && px < kPaperWidth) std::memset(image_.At(px, y_ + r), 0, 3);
      }
    }
    y_ += rows;
  }

  // GS V: a dashed line where the paper is cut.
  void Cut() {
    if (!line_.empty()) LineFeed();
    Grow(9);
    for (int x = 0; x < kPaperWidth; ++x) {
      if ((x / 6) % 2 == 0) std::memset(image_.At(x, y_ + 4), 0x80, 3);
    }
    y_ += 9;
  }

  Image Finish(int margin) {
    if (!line_.empty()) LineFeed();
    Image out = Image::Filled(kPaperWidth + 2 * margin, y_ + 2 * margin);
    for (int y = 0; y < y_; ++y) std::memcpy(out.At(margin, margin + y), image_.At(0, y), kPaperWidth * 4);
    return out;
  }

 private:
  bool Bold() const { return bold_ || (mode_ & 0x08); }

  int AlignedX(int width) const {
    if (align_ == 1) return (kPaperWidth - width) / 2;
    if (align_ == 2) return kPaperWidth - width;
    return 0;
  }

  // The longest prefix of `rest` (whole UTF-8 characters) that fits the paper.
  static std::string FitLine(const zuno::SizedFace& face, std::string& rest) {
    std::size_t end = rest.size();
    while (end > 0 && face.Measure(std::string_view(rest).substr(0, end)) > kPaperWidth) {
      do --end;
      while (end > 0 && (static_cast<unsigned char>(rest[end]) & 0xC0) == 0x80);
    }
    if (end == 0) end = rest.empty() ? 0 : 1;
    std::string piece = rest.substr(0, end);
    rest.erase(0, end);
    return piece;
  }

  void Grow(int rows) {
    int need = y_ + rows;
    if (need <= image_.height) return;
    Image more = Image::Filled(kPaperWidth, std::max(need, image_.height * 2));
    if (!image_.rgba.empty()) std::memcpy(more.rgba.data(), image_.rgba.data(), image_.rgba.size());
    image_ = std::move(more);
  }

  const zuno::Font& font_;
  Image image_ = Image::Filled(kPaperWidth, 0);
  int y_ = 0;
  int align_ = 0;
  int mode_ = 0;
  bool bold_ = false;
  std::string line_;
};

// Walks the byte stream; returns an error text for bytes it cannot draw.
std::string Render(std::string_view in, Paper& paper) {
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t i = 0, n = in.size();
  auto need = [&](std::size_t k) { return i + k <= n; };
  auto fail = [&](std::string_view what) { return fmt::format("{} at offset {}", what, i); };
  while (i < n) {
    unsigned char c = b[i];
    if (c == 0x0A) {
      paper.LineFeed();
      ++i;
    } else if (c == 0x1B) {
      if (!need(2)) return fail("truncated ESC sequence");
      unsigned char cmd = b[i + 1];
      std::size_t params = cmd == '@' ? 0 : cmd == '7' ? 3 : (cmd == 'a' || cmd == '!' || cmd == 'E') ? 1 : 99;
      if (params == 99) return fail(fmt::format("unsupported command 1B {:02X}", cmd));
      if (!need(2 + params)) return fail("truncated ESC sequence");
      if (cmd == '@') paper.Reset();
      if (cmd == 'a') paper.SetAlign(b[i + 2]);
      if (cmd == '!') paper.SetMode(b[i + 2]);
      if (cmd == 'E') paper.SetBold(b[i + 2]);
      i += 2 + params;
    } else if (c == 0x1D) {
      if (!need(2)) return fail("truncated GS sequence");
      unsigned char cmd = b[i + 1];
      if (cmd == 'v') {
        if (!need(8) || b[i + 2] != '0') return fail("malformed raster image");
        int row_bytes = b[i + 4] | b[i + 5] << 8, rows = b[i + 6] | b[i + 7] << 8;
        if (!need(8 + std::size_t(row_bytes) * rows)) return fail("truncated raster image");
        paper.Raster(row_bytes, rows, b + i + 8);
        i += 8 + std::size_t(row_bytes) * rows;
      } else if (cmd == 'V') {
        if (!need(3)) return fail("truncated cut");
        std::size_t len = (b[i + 2] == 65 || b[i + 2] == 66) ? 4 : 3;
        if (!need(len)) return fail("truncated cut");
        paper.Cut();
        i += len;
      } else {
        return fail(fmt::format("unsupported command 1D {:02X}", cmd));
      }
    } else if (c < 0x20 && c != '\t') {
      return fail(fmt::format("unsupported control byte {:02X}", c));
    } else {
      std::size_t end = i;
      while (end < n && (b[end] >= 0x20 || b[end] == '\t')) ++end;
      paper.AddText(in.substr(i, end - i));
      i = end;
    }
  }
  return {};
}

int Usage() {
  std::fputs("usage: escpos-render [--margin N] IN.bin OUT.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int margin = 0;
  int arg = 1;
  if (arg + 1 < argc && std::string_view(argv[arg]) == "--margin") {
    margin = std::atoi(argv[arg + 1]);
    if (margin < 0 || margin > 1000) return Usage();
    arg += 2;
  }
  if (argc - arg != 2) return Usage();

  const auto& font = zuno::EmbeddedFont();
  if (!font) {
    std::fprintf(stderr, "escpos-render: %s\n", font.error().message.c_str());
    return 1;
  }
  auto input = zuno::ReadFile(argv[arg]);
  if (!input) {
    std::fprintf(stderr, "escpos-render: %s\n", input.error().message.c_str());
    return 1;
  }
  Paper paper(**font);
  if (std::string err = Render(*input, paper); !err.empty()) {
    std::fprintf(stderr, "escpos-render: %s: %s\n", argv[arg], err.c_str());
    return 1;
  }
  auto png = zuno::EncodePngBytes(paper.Finish(margin));
  if (!png) {
    std::fprintf(stderr, "escpos-render: %s\n", png.error().message.c_str());
    return 1;
  }
  std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto st = zuno::WriteFileAtomic(argv[arg + 1], bytes, 0644); !st) {
    std::fprintf(stderr, "escpos-render: %s\n", st.error().message.c_str());
    return 1;
  }
  return 0;
}
