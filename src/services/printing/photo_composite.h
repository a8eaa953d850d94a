#pragma once
// The photo print's picture: the product image with the customer's text set
// into its region, written as a PNG job file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/font.h"
#include "services/catalogue/manifest.h"

namespace zuno {

// Liberation Sans Bold from the compiled-in files, parsed on first use and
// shared by every job. Start-up calls it so that a broken font stops the process.
const Result<std::shared_ptr<const Font>>& EmbeddedFont();

// Red, green, blue, alpha. "#RRGGBB" or "RRGGBB"; anything else is opaque
// black; a pair that is not hexadecimal counts as 0.
std::array<std::uint8_t, 4> parseHexColor(std::string_view color);

// The largest whole size in [min_size, max_size] whose text width fits
// max_width and which is itself at most max_height; min_size when none does.
int findOptimalFontSize(const Font& font, std::string_view text, int max_width, int max_height,
                        int min_size, int max_size);

// Draws `text` centred in `region` of resources/`image_path` and writes the
// picture to a new print-jobs/photo-*.png below `root`; returns its path.
Result<std::string> CompositeProductImage(const std::filesystem::path& root, std::string_view image_path,
                                          const Region& region, std::string_view text,
                                          std::string_view color);

}  // namespace zuno
