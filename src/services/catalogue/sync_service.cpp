/*
 * Runs the catalogue sync against the admin server, plus the order-kiosk refresh. Sync takes the
 * process-wide lock and runs SyncLocked, which loads the saved sync state, asks CheckForUpdates
 * for the server version, fetches the manifest with FetchManifest only when the version differs,
 * stages changed assets by download and unchanged ones from the live files, swaps staging in and
 * saves the next sync state. SyncOrderKiosks holds the same lock and rewrites only the order-kiosk
 * list of the stored manifest.
 */
#include "services/catalogue/sync_service.h"

#include <mutex>

#include <fmt/format.h>

#include "platform/files.h"
#include "services/catalogue/local_address.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace {

// One catalogue per process: every sync and refresh takes this lock, also
// across a service replaced by a registration.
std::mutex& CatalogueLock() {
  // A function-local static is initialised once, on first call, even when several threads call at
  // the same time.
  static std::mutex mu;
  return mu;
}

// Order matters: the same kiosks listed in another order count as different and cause a rewrite.
bool SameOrderKiosks(const std::vector<OrderKiosk>& a, const std::vector<OrderKiosk>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].KioskNumber != b[i].KioskNumber || a[i].Address != b[i].Address) return false;
  }
  return true;
}

}  // namespace

SyncService::SyncService(std::filesystem::path root, ClientSettings settings, InterfaceLister interfaces)
    : root_(std::move(root)),
      admin_(settings, [interfaces = std::move(interfaces)] { return GetLocalAddress(interfaces); }),
      timeout_(settings.timeout) {}

Result<VersionResponse> SyncService::CheckForUpdates() const {
  auto res = admin_.Send({.path = fmt::format("/api/kiosk/manifest/{}/version", config().SiteID), .kiosk_address = true});
  if (!res) return std::unexpected(res.error());
  // Any answer but 200, including other 2xx codes, is a failure naming the status.
  if (res->status != 200) return Fail(fmt::format("version check failed with status {}", res->status));
  auto doc = ParseJson(res->body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("version: expected an object, got " + DescribeJsonValue(*doc));
  VersionResponse v;
  JsonFields f(*doc, "version");
  f.String("version", v.Version);
  f.Int("assetCount", v.AssetCount);
  if (f.error()) return std::unexpected(*f.error());
  return v;
}

Result<Manifest> SyncService::FetchManifest() const {
  auto res = admin_.Send({.path = fmt::format("/api/kiosk/manifest/{}", config().SiteID), .kiosk_address = true});
  if (!res) return std::unexpected(res.error());
  if (res->status != 200) return Fail(fmt::format("manifest fetch failed with status {}", res->status));
  return DecodeManifest(res->body);
}

SyncResult SyncService::Sync() const {
  // std::mutex is not recursive, so nothing reached from SyncLocked may call Sync or
  // SyncOrderKiosks while this lock is held.
  std::lock_guard lock(CatalogueLock());
  return SyncLocked();
}

SyncResult SyncService::SyncLocked() const {
  SyncResult r;
  // Every failure returns with Success false and the message prefixed by its step; ManifestOK
  // tells whether the manifest had already been fetched.
  auto fail = [&](std::string_view step, const Error& cause) {
    r.Error = zuno::Error{std::string(step) + ": " + cause.message};
    return r;
  };
  auto state = LoadSyncState(root_);
  if (!state) return fail("failed to load sync state", state.error());
  auto version = CheckForUpdates();
  if (!version) return fail("failed to check for updates", version.error());
  // Equal versions end the sync with nothing downloaded, nothing staged and the state file
  // untouched.
  if (version->Version == state->Version) {
    r.Success = r.ManifestOK = true;
    return r;
  }
  auto manifest = FetchManifest();
  if (!manifest) return fail("failed to fetch manifest", manifest.error());
  r.ManifestOK = true;
  r.AssetsTotal = static_cast<int>(manifest->Assets.size());

  const auto resources = ResourcesDir(root_);
  if (auto st = prepareStaging(resources); !st) return fail("failed to prepare staging", st.error());

  // What the new catalogue really holds, path -> hash.
  std::map<std::string, std::string> present;
  // An asset counts as changed when the saved state has no hash for its path or a different one.
  auto changed = [&](const Asset& a) {
    auto it = state->AssetHashes.find(a.Path);
    return it == state->AssetHashes.end() || it->second != a.Hash;
  };
  // The live file placed into staging; false when there was none to place.
  auto from_live = [&](const std::string& path) {
    auto staged = AssetPathBelow(resources / ".staging", path);
    // copyAssetToStaging succeeds without placing anything when there is no live file, so the
    // staged path is checked as well.
    return copyAssetToStaging(resources, path) && staged && std::filesystem::exists(*staged);
  };
  HttpClient downloads(timeout_);  // one connection for every download of this sync
  for (const auto& asset : manifest->Assets) {
    if (!changed(asset)) continue;
    if (downloadAsset(downloads, resources, asset)) {
      ++r.AssetsUpdated;
      present[asset.Path] = asset.Hash;
      continue;
    }
    r.AssetsFailed.push_back(asset.Path);
    // Keep showing the copy that is live, under the hash it arrived with.
    auto old = state->AssetHashes.find(asset.Path);
    // Example: the state has a.png at h1, the manifest has h2 and the download fails; a.png is
    // listed as failed, its live file is staged and present keeps a.png at h1, so the next sync
    // that fetches the manifest sees it as changed again.
    if (from_live(asset.Path) && old != state->AssetHashes.end()) present[asset.Path] = old->second;
  }
  for (const auto& asset : manifest->Assets) {
    if (changed(asset)) continue;
    // An asset outside images/ and videos/ is never live; it arrived in an earlier sync.
    if (from_live(asset.Path) || !IsLiveTreePath(asset.Path)) present[asset.Path] = asset.Hash;
  }
  if (auto st = writeManifestToStaging(resources, *manifest); !st) return fail("failed to write manifest", st.error());
  if (auto st = atomicSwap(resources, rename_); !st) return fail("failed to swap staging to live", st.error());

  bool complete = true;
  // Only paths are counted here: an asset kept under its old hash after a failed download still
  // counts as present.
  for (const auto& asset : manifest->Assets) complete &= present.count(asset.Path) > 0;
  SyncState next{
      // Until every asset is in, the next sync fetches the manifest again and
      // downloads only what is still missing.
      .Version = complete ? manifest->Version : state->Version,
      .LastSyncTime = LocalNow(),
      .LastResult = "success",
      .AssetHashes = std::move(present),
  };
  // When saving fails the new catalogue is already live while the file still holds the previous
  // version and hashes.
  if (auto st = SaveSyncState(root_, next); !st) return fail("failed to save sync state", st.error());
  // Success is true even with failed assets; AssetsFailed names them.
  r.Success = true;
  return r;
}

Status SyncService::SyncOrderKiosks() const {
  std::lock_guard lock(CatalogueLock());
  auto fetched = FetchManifest();
  if (!fetched) return std::unexpected(fetched.error());
  auto stored = GetManifest(root_);
  if (!stored) return std::unexpected(stored.error());
  if (SameOrderKiosks(fetched->OrderKiosks, stored->OrderKiosks)) return {};
  // Only the fetched orderKiosks are taken; every other field of the stored manifest is kept as it
  // was.
  stored->OrderKiosks = std::move(fetched->OrderKiosks);
  // The live manifest is replaced directly, in the same form writeManifestToStaging uses, without
  // staging or a swap.
  return WriteFileAtomic(ManifestPath(root_), EncodeManifest(*stored, 2), 0644);
}

std::shared_ptr<SyncService> InitSyncService(const std::filesystem::path& root, const Environment& env,
                                             InterfaceLister interfaces) {
  return std::make_shared<SyncService>(root, SyncServiceSettings(root, env), std::move(interfaces));
}

}  // namespace zuno
