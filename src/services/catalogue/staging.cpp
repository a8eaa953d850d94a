/*
 * Builds a new catalogue in a staging directory beside the live one and installs it by renames.
 * prepareStaging empties and recreates staging, downloadAsset and copyAssetToStaging fill it with
 * new and carried-over files, and writeManifestToStaging adds the manifest. atomicSwap then moves
 * the live images and videos trees into the backup directory, moves the staged trees into their
 * place, and moves the staged manifest over the live one. Every asset path goes through
 * AssetPathBelow, so no asset is written outside the directory it is resolved against.
 */
#include "services/catalogue/staging.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/paths.h"

namespace zuno {

namespace fs = std::filesystem;

namespace {

// Only these two trees and manifest.json are exchanged by the swap; anything else placed in
// staging is deleted with staging once the swap succeeds.
constexpr const char* kTrees[] = {"images", "videos"};
// These subdirectories are created even when no asset lands in them, so the swap finds both trees
// in staging.
constexpr const char* kStagingDirs[] = {"images/backgrounds", "images/headers", "images/thumbnails",
                                        "images/products", "videos"};

fs::path Staging(const fs::path& resources) { return resources / ".staging"; }
fs::path Backup(const fs::path& resources) { return resources / ".backup"; }

void RemoveAll(const fs::path& p) {
  std::error_code ignored;
  fs::remove_all(p, ignored);
}

// symlink_status does not follow links, so a dangling symbolic link still counts as present; any
// failure to stat reads as absent.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

Status MakeParent(const fs::path& file) { return MakeDirs(file.parent_path()); }

// Moves the new trees back to staging and the backed-up ones back to live.
void RollBack(const fs::path& resources, const Renamer& rename) {
  // Each move runs only if its source exists and its result is ignored, so after a failed swap
  // whatever reached live goes back to staging and whatever backup holds returns to live.
  for (const char* tree : kTrees) {
    if (Exists(resources / tree)) rename(resources / tree, Staging(resources) / tree);
    if (Exists(Backup(resources) / tree)) rename(Backup(resources) / tree, resources / tree);
  }
}

}  // namespace

Result<fs::path> AssetPathBelow(const fs::path& dir, const std::string& path) {
  auto below = ResolveBelow(dir, path);
  if (!below) return Fail("invalid asset path: " + path);
  return *below;
}

// Leading slashes are stripped before the check: "/images/a.png" and "images/a.png" both count,
// while "fonts/a.ttf" does not.
bool IsLiveTreePath(const std::string& path) {
  std::string_view p = path;
  while (p.starts_with('/')) p.remove_prefix(1);
  std::string clean = CleanPath(p);
  return clean.starts_with("images/") || clean.starts_with("videos/");
}

Status prepareStaging(const fs::path& resources) {
  // Any earlier staging is removed first, so files left by an interrupted sync never enter the new
  // catalogue.
  RemoveAll(Staging(resources));
  if (auto st = MakeDirs(Staging(resources)); !st) return st;
  for (const char* dir : kStagingDirs) {
    if (auto st = MakeDirs(Staging(resources) / dir); !st) return st;
  }
  return {};
}

Status downloadAsset(HttpClient& client, const fs::path& resources, const Asset& asset) {
  auto dest = AssetPathBelow(Staging(resources), asset.Path);
  if (!dest) return std::unexpected(dest.error());
  if (auto st = MakeParent(*dest); !st) return st;
  // The client keeps the file only for a whole 200 answer.
  auto status = client.Download({.url = asset.DownloadUrl}, *dest);
  if (!status) return std::unexpected(status.error());
  if (*status != 200) return Fail(fmt::format("download failed with status {}", *status));
  return {};
}

Status copyAssetToStaging(const fs::path& resources, const std::string& path) {
  auto live = AssetPathBelow(resources, path);
  if (!live) return std::unexpected(live.error());
  auto staged = AssetPathBelow(Staging(resources), path);
  if (!staged) return std::unexpected(staged.error());
  std::error_code ec;
  // A live file that is absent or not a regular file gives success with nothing placed, so callers
  // must check the staged path themselves.
  if (!fs::is_regular_file(*live, ec)) return {};
  if (auto st = MakeParent(*staged); !st) return st;
  // A stale staged file is removed first because link fails when its target already exists.
  fs::remove(*staged, ec);
  // Live files are only ever replaced whole by the swap, never written in
  // place, so the new catalogue may share them.
  if (::link(live->c_str(), staged->c_str()) == 0) return {};
  // When the hard link fails, for example across file systems, a full copy is made; a failed copy
  // has its partial file removed.
  if (!fs::copy_file(*live, *staged, fs::copy_options::overwrite_existing, ec)) {
    RemoveAll(*staged);
    return Fail("copy " + live->string() + ": " + ec.message());
  }
  return {};
}

Status writeManifestToStaging(const fs::path& resources, const Manifest& manifest) {
  Manifest copy = manifest;
  // Only the copy loses its assets, so the caller's manifest keeps them; the installed manifest
  // lists none.
  copy.Assets.clear();
  return WriteFileAtomic(Staging(resources) / "manifest.json", EncodeManifest(copy, 2), 0644);
}

std::error_code RenamePath(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

Status atomicSwap(const fs::path& resources, const Renamer& rename) {
  RemoveAll(Backup(resources));
  std::error_code ignored;
  // The creation error is ignored because a failing backup rename reports the problem itself.
  fs::create_directories(Backup(resources), ignored);

  std::vector<const char*> backed_up;
  for (const char* tree : kTrees) {
    if (!Exists(resources / tree)) continue;
    // If backing up videos fails, images is renamed back from backup first, so live is left as it
    // was.
    if (auto ec = rename(resources / tree, Backup(resources) / tree)) {
      for (const char* moved : backed_up) rename(Backup(resources) / moved, resources / moved);
      return Fail(fmt::format("failed to backup current {}: {}", tree, ec.message()));
    }
    backed_up.push_back(tree);
  }
  for (const char* tree : kTrees) {
    if (!Exists(Staging(resources) / tree)) continue;
    if (auto ec = rename(Staging(resources) / tree, resources / tree)) {
      RollBack(resources, rename);
      return Fail(fmt::format("failed to move staging {} to live: {}", tree, ec.message()));
    }
  }
  // The manifest moves last, so the live manifest changes only after both new trees are in place.
  if (auto ec = rename(Staging(resources) / "manifest.json", resources / "manifest.json")) {
    RollBack(resources, rename);
    return Fail("failed to move manifest: " + ec.message());
  }
  // Backup and staging are deleted only after every move has succeeded.
  RemoveAll(Backup(resources));
  RemoveAll(Staging(resources));
  return {};
}

}  // namespace zuno
