#pragma once
// The image paths the web client sees: catalogue-relative "images/..." paths
// become absolute paths on the kiosk's own server.

#include <string>

#include "services/catalogue/manifest.h"

namespace zuno {

std::string normalizeAssetPath(const std::string& path);

// Rewrites the image fields the screens show; receipt logo, colours, texts
// and asset paths are left alone.
void normalizeManifestAssetPaths(Manifest& m);

}  // namespace zuno
