/*
 * Renders the customer's text onto a product image and saves the result as a PNG for the photo
 * printer. CompositeProductImage gets the font through EmbeddedFont, parses the region colour,
 * binary-searches the largest font size that fits the region, and draws the text centred. It then
 * hands the picture to WriteJobFile, which creates a uniquely named file under print-jobs/ and
 * deletes it again if encoding or closing fails.
 */
#include "services/printing/photo_composite.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/embedded_files.h"
#include "platform/files.h"
#include "platform/image.h"
#include "services/printing/resource_image.h"

namespace zuno {

namespace {

constexpr int kMinFontSize = 10;
constexpr int kMaxFontSize = 200;

Result<int> MeasureAt(const Font& font, std::string_view text, int size) {
  auto face = SizedFace::Make(font, size);
  if (!face) return std::unexpected(face.error());
  return face->Measure(text);
}

// Writes the picture to a new uniquely named file in print-jobs/.
Result<std::string> WriteJobFile(const std::filesystem::path& root, const Image& picture) {
  auto dir = std::filesystem::absolute(root / "print-jobs");
  if (auto st = MakeDirs(dir); !st) return Fail("failed to create print-jobs directory", st.error());
  std::string path = (dir / "photo-XXXXXX.png").string();
  // mkstemps replaces the six X's in place and keeps the 4-character ".png" suffix, so `path` then
  // holds the real file name.
  int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return Fail(std::string("failed to create temp file: ") + std::strerror(errno));
  ::fchmod(fd, 0644);
  Status written = EncodePng(picture, fd);
  // A close failure is recorded only when encoding succeeded, so an encoding error is the one kept
  // when both fail.
  if (::close(fd) != 0 && written) written = Fail(std::string("close: ") + std::strerror(errno));
  if (!written) {
    ::unlink(path.c_str());
    return Fail("failed to encode PNG", written.error());
  }
  return path;
}

}  // namespace

const Result<std::shared_ptr<const Font>>& EmbeddedFont() {
  // The lambda runs once, on the first call; a failure is cached as well and returned on every
  // later call.
  static const Result<std::shared_ptr<const Font>> font = []() -> Result<std::shared_ptr<const Font>> {
    auto bytes = EmbeddedFile("fonts/LiberationSans-Bold.ttf");
    if (!bytes) return Fail("failed to load embedded font: file not found");
    auto parsed = Font::Parse(*bytes);
    if (!parsed) return Fail("failed to parse embedded font", parsed.error());
    return parsed;
  }();
  return font;
}

std::array<std::uint8_t, 4> parseHexColor(std::string_view color) {
  if (color.starts_with('#')) color.remove_prefix(1);
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  // Any other length, such as "#fff", gives opaque black; alpha is always 255.
  if (color.size() != 6) return rgba;
  for (int i = 0; i < 3; ++i) {
    const char* first = color.data() + 2 * i;
    std::uint8_t v = 0;
    auto [end, ec] = std::from_chars(first, first + 2, v, 16);
    // A pair is taken only if both characters are hexadecimal: "#12zz56" gives 0x12, 0, 0x56.
    rgba[i] = (ec == std::errc() && end == first + 2) ? v : 0;
  }
  return rgba;
}

int findOptimalFontSize(const Font& font, std::string_view text, int max_width, int max_height,
                        int min_size, int max_size) {
  // best starts at min_size, the answer when no size fits. Each step halves the range, keeping the
  // upper half after a fit, so the result is the largest fitting size whenever every size below a
  // fitting one also fits.
  int lo = min_size, hi = max_size, best = min_size;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    auto width = MeasureAt(font, text, mid);
    // A size whose measurement fails counts as not fitting. The font size itself, not a measured
    // line height, is compared with max_height.
    if (width && *width <= max_width && mid <= max_height) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

Result<std::string> CompositeProductImage(const std::filesystem::path& root, std::string_view image_path,
                                          const Region& region, std::string_view text,
                                          std::string_view color) {
  if (image_path.empty()) return Fail("no product image specified");
  if (text.empty()) return Fail("no customer name specified");
  const auto& font = EmbeddedFont();
  if (!font) return std::unexpected(font.error());

  auto picture = LoadResourceImage(root, image_path);
  if (!picture) return Fail("failed to load product image " + ResourceDisplayPath(image_path), picture.error());

  auto [r, g, b, a] = parseHexColor(color);
  int size = findOptimalFontSize(**font, text, region.Width, region.Height, kMinFontSize, kMaxFontSize);
  auto face = SizedFace::Make(**font, size);
  if (!face) return std::unexpected(face.error());
  // Centring uses the width measured at the chosen size; when even min_size is too wide, x falls
  // left of region.X.
  int x = region.X + (region.Width - face->Measure(text)) / 2;
  // The baseline sits size/2 below the region's middle: for Y 100, height 60 and size 40, it is
  // 100 + 50 = 150.
  int baseline = region.Y + (region.Height + size) / 2;
  // The colour is packed as 0xRRGGBBAA.
  face->Draw(*picture, x, baseline, text, std::uint32_t(r) << 24 | g << 16 | b << 8 | a);

  return WriteJobFile(root, *picture);
}

}  // namespace zuno
