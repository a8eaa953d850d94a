#pragma once
// Pictures in memory and the two file formats the kiosk reads and writes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace zuno {

// Large pixel buffers are mapped with their pages faulted in at once: one
// system call instead of a page fault per 4 KiB, which on a virtual machine
// costs as much as decoding the picture.
template <class T>
struct BulkAllocator {
  using value_type = T;
  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  // Pixels are left as they are: every user writes all of them, and the
  // first write to a page is its cost.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const BulkAllocator&, const BulkAllocator&) = default;
};
using PixelBuffer = std::vector<std::uint8_t, BulkAllocator<std::uint8_t>>;

// 8-bit RGBA, straight (not premultiplied) alpha, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  PixelBuffer rgba;

  // A picture filled with one colour (opaque white unless told otherwise).
  static Image Filled(int width, int height, std::uint32_t rgba = 0xFFFFFFFF);
  std::uint8_t* At(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
  bool Opaque() const;
};

// PNG or JPEG, told apart by their first bytes.
Result<Image> DecodeImage(std::span<const std::uint8_t> data);
// Reads a file and decodes it.
Result<Image> loadImage(const std::filesystem::path& path);

// How hard PNG output is compressed. Print jobs are read once, on this
// machine, within seconds: deflating a photograph costs ten times the rest
// of the job and saves a third of a file that is about to be removed.
enum class PngCompression { kStored, kSmall };

// PNG into an open descriptor, row by row. An opaque picture is written as RGB.
Status EncodePng(const Image& image, int fd, PngCompression compression = PngCompression::kStored);
Result<std::vector<std::uint8_t>> EncodePngBytes(const Image& image,
                                                 PngCompression compression = PngCompression::kSmall);

// Nearest neighbour: target (x, y) takes source (x*w/nw, y*h/nh).
Image resizeImage(const Image& src, int width, int height);

}  // namespace zuno
