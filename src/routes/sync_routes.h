#pragma once
// POST /api/sync and GET /api/sync/status.

#include <filesystem>
#include <memory>

#include <httplib.h>

#include "services/registry.h"

namespace zuno {

void SetupSyncRoutes(httplib::Server& server, const std::filesystem::path& root,
                     std::shared_ptr<ServiceRegistry> services);

}  // namespace zuno
