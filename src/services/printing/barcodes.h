#pragma once
// Barcode pictures for receipts: zint encodes the symbol, we scale its
// modules onto a canvas of the size the layout asks for.

#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace zuno {

// QR code at level M, no quiet zone, size x size pixels, black on white.
Result<Image> GenerateQRCodeImage(std::string_view content, int size);
// Code 128 scaled to width x height, on a white canvas 20 pixels larger each way.
Result<Image> GenerateCode128Image(std::string_view content, int width, int height);
// EAN-13 (12 or 13 digits) or EAN-8 (7 or 8 digits), on the same kind of canvas.
Result<Image> GenerateEAN13Image(std::string_view content, int width, int height);

}  // namespace zuno
