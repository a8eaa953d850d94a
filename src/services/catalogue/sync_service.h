#pragma once
// Keeps the kiosk's catalogue in step with ZunoAdmin: version check, manifest,
// changed assets into staging, swap, and the order-kiosk list refresh.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/net_interfaces.h"
#include "services/admin/admin_client.h"
#include "services/catalogue/manifest.h"
#include "services/catalogue/staging.h"
#include "services/catalogue/sync_state.h"

namespace zuno {

struct VersionResponse {
  std::string Version;
  int AssetCount = 0;
};

struct SyncResult {
  bool Success = false;
  bool ManifestOK = false;
  int AssetsTotal = 0;
  int AssetsUpdated = 0;
  std::vector<std::string> AssetsFailed;  // paths, in manifest order
  std::optional<zuno::Error> Error;
};

class SyncService {
 public:
  SyncService(std::filesystem::path root, ClientSettings settings, InterfaceLister interfaces);

  Result<VersionResponse> CheckForUpdates() const;
  Result<Manifest> FetchManifest() const;
  // One whole sync. Syncs and order-kiosk refreshes of the process never
  // overlap: a second one waits for the running one.
  SyncResult Sync() const;
  // Takes ZunoAdmin's orderKiosks into the stored manifest when they differ.
  Status SyncOrderKiosks() const;

  const SyncConfig& config() const { return admin_.config(); }
  // For tests: how staging trees are moved.
  void set_renamer(Renamer rename) { rename_ = std::move(rename); }

 private:
  SyncResult SyncLocked() const;

  std::filesystem::path root_;
  AdminClient admin_;
  std::chrono::seconds timeout_;
  Renamer rename_ = RenamePath;
};

// From the configuration when it holds a key and a site, else the environment.
std::shared_ptr<SyncService> InitSyncService(const std::filesystem::path& root, const Environment& env,
                                             InterfaceLister interfaces);

}  // namespace zuno
