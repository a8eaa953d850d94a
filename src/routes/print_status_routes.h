#pragma once
// POST /api/print-status/flush and GET /api/print-status/queue.

#include <httplib.h>

#include "services/registry.h"

namespace zuno {

void SetupPrintStatusRoutes(httplib::Server& server, std::shared_ptr<ServiceRegistry> services);

}  // namespace zuno
