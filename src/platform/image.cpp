/*
 * Decodes PNG (libspng) and JPEG (TurboJPEG) into 8-bit RGBA images. Encodes images as PNG, either
 * to a descriptor or to memory, and provides filling, an opacity check and a nearest-neighbour
 * resize. The decoders check the pixel count against kMaxPixels before allocating. Pixel buffers
 * use BulkAllocator: small requests go to malloc and large ones to populated anonymous mappings.
 * Both encoders share Encode and differ only in where libspng sends its output.
 */
#include "platform/image.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <spng.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include "platform/files.h"

namespace zuno {

namespace {

// Larger pictures are refused rather than allowed to exhaust memory.
constexpr std::uint64_t kMaxPixels = 64ull << 20;
// Buffers from this size on are mapped with their pages faulted in.
constexpr std::size_t kBulkBytes = 1 << 20;

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngCtx = std::unique_ptr<spng_ctx, SpngDeleter>;

struct TjDeleter {
  void operator()(void* h) const { tjDestroy(h); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

Result<Image> DecodePng(std::span<const std::uint8_t> data) {
  SpngCtx ctx(spng_ctx_new(0));
  if (!ctx) return Fail("png: out of memory");
  // Each side is capped at 65536, but 65536² still exceeds kMaxPixels, so the product is checked
  // separately. 64 Mi pixels is, for example, 8192 × 8192.
  spng_set_image_limits(ctx.get(), 1 << 16, 1 << 16);
  spng_set_png_buffer(ctx.get(), data.data(), data.size());
  spng_ihdr ihdr;
  if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return Fail(std::string("png: ") + spng_strerror(rc));
  // The product is taken in 64 bits, so two large 32-bit sides cannot overflow.
  if (std::uint64_t(ihdr.width) * ihdr.height > kMaxPixels) return Fail("png: image too large");
  Image img{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), {}};
  std::size_t size = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) {
    return Fail(std::string("png: ") + spng_strerror(rc));
  }
  // resize goes through BulkAllocator::construct, so the bytes are not zeroed before the decoder
  // writes every one of them.
  img.rgba.resize(size);
  // SPNG_DECODE_TRNS turns a tRNS transparency chunk into alpha values.
  if (int rc = spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    return Fail(std::string("png: ") + spng_strerror(rc));
  }
  return img;
}

Result<Image> DecodeJpeg(std::span<const std::uint8_t> data) {
  TjHandle tj(tjInitDecompress());
  if (!tj) return Fail("jpeg: out of memory");
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  // The TurboJPEG calls take a non-const pointer.
  auto* bytes = const_cast<unsigned char*>(data.data());
  if (tjDecompressHeader3(tj.get(), bytes, data.size(), &width, &height, &subsamp, &colorspace) != 0) {
    return Fail(std::string("jpeg: ") + tjGetErrorStr2(tj.get()));
  }
  if (std::uint64_t(width) * height > kMaxPixels) return Fail("jpeg: image too large");
  Image img{width, height, PixelBuffer(std::size_t(width) * height * 4)};
  // Pitch 0 means width × 4. Only fatal errors fail, so a JPEG that decodes with warnings is still
  // returned.
  if (tjDecompress2(tj.get(), bytes, data.size(), img.rgba.data(), width, 0, height, TJPF_RGBA, 0) != 0 &&
      tjGetErrorCode(tj.get()) == TJERR_FATAL) {
    return Fail(std::string("jpeg: ") + tjGetErrorStr2(tj.get()));
  }
  return img;
}

int WriteToFd(spng_ctx*, void* user, void* src, std::size_t length) {
  int fd = *static_cast<int*>(user);
  auto* p = static_cast<const char*>(src);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write also counts as an error, so the loop cannot spin.
    if (n <= 0) return SPNG_IO_ERROR;
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Encodes `image` row by row; the caller has chosen where the bytes go.
Status Encode(spng_ctx* ctx, const Image& image, PngCompression compression) {
  const bool opaque = image.Opaque();
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  const bool small = compression == PngCompression::kSmall;
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, small ? 6 : 0);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, small ? SPNG_FILTER_CHOICE_ALL : SPNG_FILTER_CHOICE_NONE);

  auto failed = [](int rc) { return Fail(std::string("png: ") + spng_strerror(rc)); };
  // A null buffer with the progressive flag only starts the stream. The rows follow through
  // spng_encode_row, and FINALIZE completes the file after the last row.
  if (int rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)) {
    return failed(rc);
  }
  const std::size_t channels = opaque ? 3 : 4;
  std::vector<std::uint8_t> row(std::size_t(image.width) * channels);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.At(0, y);
    if (opaque) {
      // Drops alpha by copying three of every four bytes.
      for (std::size_t i = 0, j = 0; j < row.size(); i += 4, j += 3) std::memcpy(&row[j], src + i, 3);
    } else {
      std::memcpy(row.data(), src, row.size());
    }
    int rc = spng_encode_row(ctx, row.data(), row.size());
    // libspng answers the last row with SPNG_EOI, which counts as success only on that row.
    if (rc != 0 && !(rc == SPNG_EOI && y == image.height - 1)) return failed(rc);
  }
  return {};
}

}  // namespace

template <class T>
T* BulkAllocator<T>::allocate(std::size_t n) {
  std::size_t bytes = n * sizeof(T);
  if (bytes < kBulkBytes) {
    // One byte is asked for when n is 0, because malloc(0) may return null, which would be
    // reported as out of memory.
    if (void* p = std::malloc(bytes ? bytes : 1)) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  // MAP_POPULATE faults every page in during this call.
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<T*>(p);
}

template <class T>
void BulkAllocator<T>::deallocate(T* p, std::size_t n) {
  std::size_t bytes = n * sizeof(T);
  // The same size threshold chooses free or munmap, so n must equal the size passed to allocate.
  if (bytes < kBulkBytes) std::free(p);
  else ::munmap(p, bytes);
}

// The member definitions live in this file, so the byte allocator is instantiated here for other
// files to link against.
template struct BulkAllocator<std::uint8_t>;

Image Image::Filled(int width, int height, std::uint32_t rgba) {
  Image img{width, height, PixelBuffer(std::size_t(width) * height * 4)};
  // Splits 0xRRGGBBAA into the bytes R, G, B, A, in memory order.
  const std::uint8_t px[4] = {std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16),
                              std::uint8_t(rgba >> 8), std::uint8_t(rgba)};
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::memcpy(&img.rgba[i], px, 4);
  return img;
}

bool Image::Opaque() const {
  // Checks every alpha byte; an empty image counts as opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) return false;
  }
  return true;
}

Result<Image> DecodeImage(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The PNG signature is 8 bytes. JPEG is recognised by its start-of-image marker FF D8 followed
  // by FF.
  if (data.size() >= sizeof kPng && std::memcmp(data.data(), kPng, sizeof kPng) == 0) {
    return DecodePng(data);
  }
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return DecodeJpeg(data);
  }
  return Fail("image: unknown format");
}

Result<Image> loadImage(const std::filesystem::path& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  return DecodeImage({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

Status EncodePng(const Image& image, int fd, PngCompression compression) {
  SpngCtx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return Fail("png: out of memory");
  // fd is this function's parameter, so the pointer stays valid for the whole of Encode.
  spng_set_png_stream(ctx.get(), WriteToFd, &fd);
  return Encode(ctx.get(), image, compression);
}

Result<std::vector<std::uint8_t>> EncodePngBytes(const Image& image, PngCompression compression) {
  SpngCtx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return Fail("png: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (auto st = Encode(ctx.get(), image, compression); !st) return std::unexpected(st.error());
  std::size_t len = 0;
  int err = 0;
  // The PNG buffer passes to the caller and is released with free once copied into the vector.
  std::unique_ptr<void, decltype(&std::free)> buf(spng_get_png_buffer(ctx.get(), &len, &err), &std::free);
  if (!buf) return Fail(std::string("png: ") + spng_strerror(err));
  auto* p = static_cast<const std::uint8_t*>(buf.get());
  return std::vector<std::uint8_t>(p, p + len);
}

Image resizeImage(const Image& src, int width, int height) {
  Image out{width, height, PixelBuffer(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    // Example: a source 100 rows high scaled to 30 maps row 29 to 29 × 100 / 30 = 96. The 64-bit
    // product avoids overflow.
    int sy = static_cast<int>(std::int64_t(y) * src.height / height);
    for (int x = 0; x < width; ++x) {
      int sx = static_cast<int>(std::int64_t(x) * src.width / width);
      std::memcpy(out.At(x, y), src.At(sx, sy), 4);
    }
  }
  return out;
}

}  // namespace zuno
