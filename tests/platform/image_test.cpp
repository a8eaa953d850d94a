/*
 * Checks Image, a width, height and RGBA byte buffer with At(x, y) pixel access, together with PNG
 * encoding, PNG and JPEG decoding through DecodeImage, and nearest-neighbour resizing. JPEG input
 * is made here with libjpeg-turbo.
 */
#include "platform/image.h"

#include <cstring>

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace zuno {
namespace {

// Views a byte vector as the span DecodeImage takes.
std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

TEST(ImageTest, PngRoundTripKeepsAlphaOnlyWhenNeeded) {
  Image img = Image::Filled(3, 2, 0x11223344);
  // Clearing one pixel's alpha forces the encoder to keep an alpha channel.
  img.At(2, 1)[3] = 0;
  auto png = EncodePngBytes(img);
  ASSERT_TRUE(png);
  // Byte 25 is the IHDR colour type: 8 signature bytes, 4 length, 4 type, 4 width, 4 height and 1
  // bit depth come first; 6 means RGBA and 2 means RGB.
  EXPECT_EQ((*png)[25], 6) << "colour type RGBA";
  auto back = DecodeImage(Bytes(*png));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->rgba, img.rgba);

  // With every alpha at 0xFF the encoder drops alpha, and decoding restores it as 255, so the
  // pixels still compare equal.
  auto opaque = EncodePngBytes(Image::Filled(3, 2, 0x102030FF));
  EXPECT_EQ((*opaque)[25], 2) << "colour type RGB";
  EXPECT_EQ(DecodeImage(Bytes(*opaque))->rgba, Image::Filled(3, 2, 0x102030FF).rgba);
}

TEST(ImageTest, DecodesJpeg) {
  std::vector<std::uint8_t> rgb(16 * 8 * 3, 200);
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A uniform 16 by 8 grey of 200 at 4:4:4 sampling and quality 95 keeps decoded values within 2
  // of the source.
  ASSERT_EQ(tjCompress2(tj, rgb.data(), 16, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
  std::vector<std::uint8_t> data(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);

  auto img = DecodeImage(Bytes(data));
  ASSERT_TRUE(img) << img.error().message;
  EXPECT_EQ(img->width, 16);
  EXPECT_EQ(img->height, 8);
  EXPECT_NEAR(img->At(5, 5)[0], 200, 2);
  // JPEG carries no alpha, so the decoder fills it with 255.
  EXPECT_EQ(img->At(5, 5)[3], 255);
}

TEST(ImageTest, UnreadableData) {
  auto png = EncodePngBytes(Image::Filled(40, 40));
  // Empty input, an unsupported format and PNG and JPEG streams cut short must all fail rather
  // than yield an image.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'G', 'I', 'F', '8', '9', 'a'},
      std::vector<std::uint8_t>(png->begin(), png->begin() + 40),  // truncated PNG
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 0},                              // truncated JPEG
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeImage(Bytes(c))) << c.size() << " bytes";
}

TEST(ImageTest, NearestNeighbourResize) {
  // Each source pixel's red channel holds its x, green its y.
  Image src = Image::Filled(385, 108);
  for (int y = 0; y < 108; ++y)
    for (int x = 0; x < 385; ++x) src.At(x, y)[0] = std::uint8_t(x), src.At(x, y)[1] = std::uint8_t(y);
  Image out = resizeImage(src, 199, 56);
  ASSERT_EQ(out.width, 199);
  ASSERT_EQ(out.height, 56);
  // Output x reads source x times 385 over 199, truncated; x = 100 gives 38500 / 199 = 193, and x
  // = 198 gives 383, stored as byte 127 because red wraps at 256.
  for (int x : {0, 1, 100, 198}) EXPECT_EQ(out.At(x, 0)[0], std::uint8_t(x * 385 / 199)) << x;
  // Rows map the same way: y = 55 gives 5940 / 56 = 106.
  for (int y : {0, 1, 55}) EXPECT_EQ(out.At(0, y)[1], std::uint8_t(y * 108 / 56)) << y;
}

}  // namespace
}  // namespace zuno
