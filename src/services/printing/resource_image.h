#pragma once
// Pictures the catalogue names (product images, the receipt logo), read from
// below resources/ only.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace zuno {

// PNG or JPEG at `relative` below resources/; a path that would leave it fails.
Result<Image> LoadResourceImage(const std::filesystem::path& root, std::string_view relative);

// How messages name it: "resources/images/a.png".
std::string ResourceDisplayPath(std::string_view relative);

}  // namespace zuno
