#pragma once
// TrueType text with full hinting and kerning (FreeType + HarfBuzz).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace zuno {

// A font file checked once and shared read-only; faces are made from it per job.
class Font {
 public:
  // `bytes` must outlive the font and every face made from it.
  static Result<std::shared_ptr<const Font>> Parse(std::string_view bytes);
  std::string_view bytes() const { return bytes_; }

 private:
  explicit Font(std::string_view bytes) : bytes_(bytes) {}
  std::string_view bytes_;
};

// One font at one pixel size (the em size, 72 dpi). Each face owns its own
// FreeType instance, so faces on different threads never share state.
class SizedFace {
 public:
  static Result<SizedFace> Make(const Font& font, int pixel_size);
  SizedFace(SizedFace&&) noexcept;
  SizedFace& operator=(SizedFace&&) = delete;
  ~SizedFace();

  // Advance width of the shaped text including kerning, rounded up to pixels.
  int Measure(std::string_view text) const;
  // Draws the text with its pen starting at (x, baseline), each glyph's
  // anti-aliased coverage blended over the picture in `rgba` (0xRRGGBBAA).
  void Draw(Image& image, int x, int baseline, std::string_view text, std::uint32_t rgba) const;

 private:
  SizedFace() = default;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  hb_font_t* hb_ = nullptr;
};

}  // namespace zuno
