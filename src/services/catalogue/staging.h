#pragma once
// The catalogue sync's staging steps: a complete new catalogue is built in
// resources/.staging and exchanged for the live images and videos trees and
// manifest by directory moves, with the old trees kept in resources/.backup
// until the exchange has succeeded.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/error.h"
#include "platform/http_client.h"
#include "services/catalogue/manifest.h"

namespace zuno {

// An asset path below a directory: "/images/a.png" and "images/a.png" are the
// same file; a path that climbs out is refused.
Result<std::filesystem::path> AssetPathBelow(const std::filesystem::path& dir, const std::string& path);
// Whether an asset path lies in a tree the swap makes live (images/, videos/).
bool IsLiveTreePath(const std::string& path);

// Clears any leftover staging and creates the fixed staging directories.
Status prepareStaging(const std::filesystem::path& resources);
// Streams the asset's downloadUrl into staging; no partial file is left.
Status downloadAsset(HttpClient& client, const std::filesystem::path& resources, const Asset& asset);
// Places the live file into staging (a hard link where possible, else a copy);
// a missing live file is not an error.
Status copyAssetToStaging(const std::filesystem::path& resources, const std::string& path);
// The manifest without its assets, indented by two spaces, mode 0644.
Status writeManifestToStaging(const std::filesystem::path& resources, const Manifest& manifest);

// rename(2), replaceable so that tests can make one move fail.
using Renamer = std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;
std::error_code RenamePath(const std::filesystem::path& from, const std::filesystem::path& to);
// Installs staging; on failure the previous trees and manifest stay live.
Status atomicSwap(const std::filesystem::path& resources, const Renamer& rename = RenamePath);

}  // namespace zuno
