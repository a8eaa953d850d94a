/*
 * Loads catalogue images only from below the resources directory and names such paths for
 * messages.
 */
#include "services/printing/resource_image.h"

#include "platform/paths.h"
#include "services/config/kiosk_config.h"

namespace zuno {

Result<Image> LoadResourceImage(const std::filesystem::path& root, std::string_view relative) {
  auto file = ResolveBelow(ResourcesDir(root), relative);
  // A relative path that would leave resources/ fails here, before any file is opened.
  if (!file) return Fail("path leaves the resources directory");
  return loadImage(*file);
}

std::string ResourceDisplayPath(std::string_view relative) {
  return CleanPath("resources/" + std::string(relative));
}

}  // namespace zuno
