/*
 * Checks font bytes with FreeType, then builds faces for one size each. A face pairs its own
 * FreeType library and face with a HarfBuzz font over that face. Measure and Draw both shape the
 * UTF-8 text with HarfBuzz first. Measure sums the advances. Draw walks the same positions,
 * rasterizes each glyph with FreeType and blends its coverage into the image. Positions are 26.6
 * fixed point, 64 units per pixel.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <utility>

namespace zuno {

namespace {

std::string FreeTypeError(FT_Error err) {
  const char* text = FT_Error_String(err);
  // FT_Error_String returns null when FreeType has no error strings built in, so the numeric code
  // is reported instead.
  return text ? text : "freetype error " + std::to_string(err);
}

struct BufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

Buffer Shape(hb_font_t* font, std::string_view text) {
  Buffer buf(hb_buffer_create());
  hb_buffer_add_utf8(buf.get(), text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Lets HarfBuzz pick script, language and direction from the text itself.
  hb_buffer_guess_segment_properties(buf.get());
  hb_shape(font, buf.get(), nullptr, 0);
  return buf;
}

// Rounds a 26.6 position to the nearest whole pixel.
int Pixels(hb_position_t v) { return (v + 32) >> 6; }

// Source alpha is the coverage scaled by the colour's alpha: coverage 128 with alpha 255 gives sa
// = 128.
void Blend(std::uint8_t* px, std::uint32_t rgba, unsigned coverage) {
  unsigned sa = coverage * (rgba & 0xFF) / 255;
  if (sa == 0) return;
  const unsigned src[3] = {rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF};
  unsigned da = px[3];
  // An opaque destination stays opaque. Example: src 255 over dst 0 with sa 128 gives (32640 +
  // 127) / 255 = 128.
  if (da == 255) {
    for (int i = 0; i < 3; ++i) px[i] = std::uint8_t((src[i] * sa + px[i] * (255 - sa) + 127) / 255);
    return;
  }
  // Straight alpha over a translucent pixel.
  unsigned dw = da * (255 - sa);  // destination weight, scaled by 255
  // oa255 is the output alpha times 255. Over a fully clear pixel (da 0) the colour becomes
  // exactly the source and the alpha becomes sa.
  unsigned oa255 = sa * 255 + dw;
  for (int i = 0; i < 3; ++i) px[i] = std::uint8_t((src[i] * sa * 255 + px[i] * dw + oa255 / 2) / oa255);
  px[3] = std::uint8_t((oa255 + 127) / 255);
}

}  // namespace

Result<std::shared_ptr<const Font>> Font::Parse(std::string_view bytes) {
  // Opening one face proves the file is a font FreeType can read.
  FT_Library lib;
  // This library and face exist only for the check and are released before returning.
  if (FT_Error err = FT_Init_FreeType(&lib)) return Fail(FreeTypeError(err));
  FT_Face face;
  FT_Error err = FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                    static_cast<FT_Long>(bytes.size()), 0, &face);
  if (!err) {
    // A face without outlines is refused as an invalid format.
    if (!FT_IS_SCALABLE(face)) err = FT_Err_Invalid_File_Format;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  if (err) return Fail(FreeTypeError(err));
  // The font keeps only a view of the bytes, which is why the caller must keep them alive.
  return std::shared_ptr<const Font>(new Font(bytes));
}

Result<SizedFace> SizedFace::Make(const Font& font, int pixel_size) {
  SizedFace f;
  // On any early failure, f's destructor releases whatever was already created.
  if (FT_Error err = FT_Init_FreeType(&f.library_)) return Fail(FreeTypeError(err));
  auto bytes = font.bytes();
  if (FT_Error err = FT_New_Memory_Face(f.library_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                        static_cast<FT_Long>(bytes.size()), 0, &f.face_)) {
    return Fail(FreeTypeError(err));
  }
  // The size is given in 26.6 at 72 dpi, so one point is one pixel: pixel_size 20 becomes 1280.
  if (FT_Error err = FT_Set_Char_Size(f.face_, 0, FT_F26Dot6(pixel_size) * 64, 72, 72)) {
    return Fail(FreeTypeError(err));
  }
  // The referenced variant holds its own reference on the face, so the destructor destroys the
  // HarfBuzz font before the face.
  f.hb_ = hb_ft_font_create_referenced(f.face_);
  // Hinted outlines and advances: the default load flags, not HarfBuzz's unhinted ones.
  hb_ft_font_set_load_flags(f.hb_, FT_LOAD_DEFAULT);
  return f;
}

// Nulls the source's handles, so the moved-from face's destructor frees nothing. Make relies on
// this when it returns f.
SizedFace::SizedFace(SizedFace&& o) noexcept
    : library_(std::exchange(o.library_, nullptr)),
      face_(std::exchange(o.face_, nullptr)),
      hb_(std::exchange(o.hb_, nullptr)) {}

SizedFace::~SizedFace() {
  if (hb_) hb_font_destroy(hb_);  // drops its reference to the face
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

int SizedFace::Measure(std::string_view text) const {
  Buffer buf = Shape(hb_, text);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
  std::int64_t width = 0;
  for (unsigned i = 0; i < n; ++i) width += pos[i].x_advance;
  // Rounds up: 650 units (10.16 px) become (650 + 63) >> 6 = 11 pixels.
  return static_cast<int>((width + 63) >> 6);
}

void SizedFace::Draw(Image& image, int x, int baseline, std::string_view text, std::uint32_t rgba) const {
  Buffer buf = Shape(hb_, text);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
  // The pen stays in 26.6 units and is rounded for each glyph, so rounding does not pile up along
  // the line.
  hb_position_t pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, info[i].codepoint holds a glyph index, not a Unicode code point.
    int gx = x + Pixels(pen + pos[i].x_offset);
    int gy = baseline - Pixels(pos[i].y_offset);
    pen += pos[i].x_advance;
    // A glyph that fails to load or render is skipped, but its advance has already moved the pen.
    if (FT_Load_Glyph(face_, info[i].codepoint, FT_LOAD_DEFAULT) ||
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL)) {
      continue;
    }
    const FT_Bitmap& bm = face_->glyph->bitmap;
    // bitmap_top counts upward from the baseline, and image rows grow downward.
    int left = gx + face_->glyph->bitmap_left, top = gy - face_->glyph->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      int py = top + static_cast<int>(row);
      // Pixels are clipped one by one, so text may run off any edge of the image.
      if (py < 0 || py >= image.height) continue;
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        int px = left + static_cast<int>(col);
        if (px < 0 || px >= image.width || src[col] == 0) continue;
        Blend(image.At(px, py), rgba, src[col]);
      }
    }
  }
}

}  // namespace zuno
