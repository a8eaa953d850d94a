/*
 * Local routes to run a catalogue sync inside the request and to read the saved sync state. The
 * state is loaded from files under root on each call, but the status route still needs a sync
 * service to be loaded.
 */
#include "routes/sync_routes.h"

#include "routes/http.h"
#include "services/catalogue/sync_service.h"

namespace zuno {

namespace {

constexpr const char* kNotConfigured = "Sync service not configured";

void triggerSync(ServiceRegistry& services, httplib::Response& res) {
  auto sync = services.sync.load();
  if (!sync) return SendError(res, 503, kNotConfigured);
  SyncResult r = sync->Sync();
  // Starts as null and becomes an array only on the first push_back, so a sync with no failed
  // assets sends null rather than [].
  Json failed = nullptr;
  for (const auto& path : r.AssetsFailed) failed.push_back(path);
  Json body{{"success", r.Success},
            {"manifestOk", r.ManifestOK},
            {"assetsTotal", r.AssetsTotal},
            {"assetsUpdated", r.AssetsUpdated},
            {"assetsFailed", failed}};
  // "error" is present only when r.Error is set, and the status depends on r.Error alone. A result
  // with Success false and no Error is still answered with 200.
  if (r.Error) body["error"] = r.Error->message;
  SendJson(res, r.Error ? 500 : 200, body);
}

void getSyncStatus(const std::filesystem::path& root, ServiceRegistry& services, httplib::Response& res) {
  // The service is only checked for presence; the state itself comes from root, not from the
  // service.
  if (!services.sync.load()) return SendError(res, 503, kNotConfigured);
  auto state = LoadSyncState(root);
  if (!state) return SendError(res, 500, "Failed to get sync status");
  SendJson(res, 200, Json{{"version", state->Version},
                          {"lastSyncTime", FormatRfc3339(state->LastSyncTime)},
                          {"lastResult", state->LastResult},
                          {"assetCount", state->AssetHashes.size()}});
}

}  // namespace

void SetupSyncRoutes(httplib::Server& server, const std::filesystem::path& root,
                     std::shared_ptr<ServiceRegistry> services) {
  Post(server, "/api/sync", LocalOnly([services](const httplib::Request&, httplib::Response& res) {
         triggerSync(*services, res);
       }));
  Get(server, "/api/sync/status", LocalOnly([root, services](const httplib::Request&, httplib::Response& res) {
        getSyncStatus(root, *services, res);
      }));
}

}  // namespace zuno
