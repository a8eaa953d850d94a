/*
 * Turns text into barcode images with the zint library. Encode builds a zint symbol, owned by a
 * unique_ptr that frees it with ZBarcode_Delete, and the public functions map the symbol's module
 * grid onto pixels. QR codes are sampled in two dimensions across the whole canvas. Code 128 and
 * EAN are one-dimensional, so ScaleLinear uses only the first row and widens each module by a
 * whole-number factor. EAN input is first checked and stripped of its check digit before zint
 * encodes it.
 */
#include "services/printing/barcodes.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <zint.h>

namespace zuno {

namespace {

constexpr int kBorder = 10;

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Encodes `content` as raw bytes (no character-set conversion).
Result<Symbol> Encode(int type, std::string_view content, int option_1 = -1) {
  Symbol s(ZBarcode_Create());
  if (!s) return Fail("out of memory");
  s->symbology = type;
  s->input_mode = DATA_MODE;
  if (option_1 >= 0) s->option_1 = option_1;
  int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(content.data()),
                           static_cast<int>(content.size()));
  // Results below ZINT_ERROR are warnings and pass; errors fail with zint's own message.
  if (rc >= ZINT_ERROR) return Fail(s->errtxt);
  return s;
}

bool Module(const zint_symbol& s, int row, int col) {
  // encoded_data packs eight modules per byte, lowest bit first: column 10 is bit 2 of byte 1.
  return (s.encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

// The symbol's first row stretched to width x height inside a white border.
Result<Image> ScaleLinear(const zint_symbol& s, int width, int height) {
  int modules = s.width;
  // Each module gets f whole pixels. For example, 95 modules into 300 pixels gives f = 3 and uses
  // 285 pixels; of the 15 left over, 7 go on the left (integer division) and 8 on the right. f is
  // 0 when there are no modules or fewer pixels than modules.
  int f = modules > 0 ? width / modules : 0;
  if (f == 0) {
    return Fail(fmt::format("cannot scale a symbol of {} modules to {} pixels", modules, width));
  }
  int left = (width - modules * f) / 2;
  // The canvas is kBorder larger on every side, so it is 2 * kBorder wider and taller than asked.
  Image img = Image::Filled(width + 2 * kBorder, height + 2 * kBorder);
  for (int m = 0; m < modules; ++m) {
    if (!Module(s, 0, m)) continue;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < f; ++x) {
        std::uint8_t* px = img.At(kBorder + left + m * f + x, kBorder + y);
        px[0] = px[1] = px[2] = 0;
      }
    }
  }
  return img;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// GS1 check digit of the digits before it.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Weights alternate 3, 1, 3, ... starting from the rightmost digit. For example, 9638507 gives
    // 21+0+15+8+9+6+27 = 86, so the check digit is (10 - 6) % 10 = 4.
    int d = digits[digits.size() - 1 - i] - '0';
    sum += (i % 2 == 0) ? 3 * d : d;
  }
  // The outer % 10 turns a sum that is already a multiple of 10 into check digit 0 rather than 10.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The digits without their check digit, or why they are not an EAN.
Result<std::string> EanPayload(std::string_view ean) {
  if (!AllDigits(ean)) return Fail("an EAN may only contain digits");
  switch (ean.size()) {
    case 7:
    case 12:
      // Seven or twelve digits are passed on as they are, and zint adds the check digit.
      return std::string(ean);
    case 8:
    case 13:
      // Eight or thirteen digits must carry the correct check digit, which is then dropped so that
      // zint computes it again.
      if (CheckDigit(ean.substr(0, ean.size() - 1)) != ean.back()) return Fail("checksum mismatch");
      return std::string(ean.substr(0, ean.size() - 1));
    default:
      return Fail(fmt::format("an EAN has 7, 8, 12 or 13 digits, not {}", ean.size()));
  }
}

}  // namespace

Result<Image> GenerateQRCodeImage(std::string_view content, int size) {
  auto s = Encode(BARCODE_QRCODE, content, /*level M*/ 2);
  if (!s) return std::unexpected(s.error());
  int n = (*s)->width;
  Image img = Image::Filled(size, size);
  std::vector<int> column(size);
  // Each pixel takes the module at or to the left of its position, x * n / size. With n = 25 and
  // size 100, each module covers 4 pixels; when size is not a multiple of n, modules come out
  // unequally wide.
  for (int x = 0; x < size; ++x) column[x] = x * n / size;
  for (int y = 0; y < size; ++y) {
    int row = y * n / size;
    if (y > 0 && row == (y - 1) * n / size) {  // same modules as the row above
      // Copies a whole RGBA row, 4 bytes per pixel.
      std::memcpy(img.At(0, y), img.At(0, y - 1), std::size_t(size) * 4);
      continue;
    }
    for (int x = 0; x < size; ++x) {
      // Only dark modules are written; light ones keep the filled background.
      if (Module(**s, row, column[x])) std::memcpy(img.At(x, y), "\0\0\0\xff", 4);
    }
  }
  return img;
}

Result<Image> GenerateCode128Image(std::string_view content, int width, int height) {
  auto s = Encode(BARCODE_CODE128, content);
  if (!s) return Fail("failed to encode code128", s.error());
  auto img = ScaleLinear(**s, width, height);
  if (!img) return Fail("failed to scale barcode", img.error());
  return img;
}

Result<Image> GenerateEAN13Image(std::string_view content, int width, int height) {
  auto digits = EanPayload(content);
  if (!digits) return Fail("failed to encode EAN", digits.error());
  auto s = Encode(BARCODE_EANX, *digits);
  if (!s) return Fail("failed to encode EAN", s.error());
  auto img = ScaleLinear(**s, width, height);
  if (!img) return Fail("failed to scale EAN barcode", img.error());
  return img;
}

}  // namespace zuno
