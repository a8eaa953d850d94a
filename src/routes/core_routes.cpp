/*
 * Registers the health and manifest GET routes, neither behind LocalOnly. The manifest is read
 * from disk on every request and its image paths are rewritten before it is sent.
 */
#include "routes/core_routes.h"

#include "platform/build_info.h"
#include "routes/http.h"
#include "services/catalogue/asset_paths.h"
#include "services/catalogue/manifest.h"

namespace zuno {

void RegisterHealthRoute(httplib::Server& server) {
  // Open to the network: print kiosks sweep it to learn who is reachable.
  Get(server, "/api/health", [](const httplib::Request&, httplib::Response& res) {
    SendJson(res, 200, Json{{"status", "ok"}, {"version", Version}});
  });
}

void RegisterManifestRoute(httplib::Server& server, const std::filesystem::path& root) {
  Get(server, "/api/manifest", [root](const httplib::Request&, httplib::Response& res) {
    auto manifest = GetManifest(root);
    // A failed read and a failed decode get the same 500 message.
    if (!manifest) return SendError(res, 500, "Failed to read manifest file");
    // Only this request's copy is rewritten; the file on disk keeps its relative paths.
    normalizeManifestAssetPaths(*manifest);
    SendJson(res, 200, ToJson(*manifest));
  });
}

}  // namespace zuno
