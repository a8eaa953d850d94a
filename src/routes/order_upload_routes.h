#pragma once
// POST /api/orders/upload and GET /api/orders/upload/status.

#include <httplib.h>

#include "services/registry.h"

namespace zuno {

void SetupOrderUploadRoutes(httplib::Server& server, std::shared_ptr<ServiceRegistry> services);

}  // namespace zuno
