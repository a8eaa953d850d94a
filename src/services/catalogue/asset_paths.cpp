#include "services/catalogue/asset_paths.h"

namespace zuno {

std::string normalizeAssetPath(const std::string& path) {
  // URLs, data: URLs and absolute paths pass unchanged, as does anything that
  // is not below images/ (the test is case-sensitive).
  if (path.starts_with("images/")) return "/" + path;
  return path;
}

void normalizeManifestAssetPaths(Manifest& m) {
  auto fix = [](std::string& field) { field = normalizeAssetPath(field); };
  fix(m.BackgroundImage);
  if (m.Categories) {
    for (auto& c : *m.Categories) {
      fix(c.HeaderImage);
      fix(c.BackgroundImage);
      fix(c.ThumbnailImage);
    }
  }
  if (m.Products) {
    for (auto& p : *m.Products) {
      fix(p.HeaderImage);
      fix(p.ThumbnailImage);
      fix(p.BackgroundImage);
      fix(p.ProductImage);
    }
  }
}

}  // namespace zuno
