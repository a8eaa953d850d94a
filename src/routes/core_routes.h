#pragma once
// The two routes main registers itself: GET /api/health and GET /api/manifest.

#include <filesystem>

#include <httplib.h>

namespace zuno {

void RegisterHealthRoute(httplib::Server& server);
void RegisterManifestRoute(httplib::Server& server, const std::filesystem::path& root);

}  // namespace zuno
