#pragma once
// POST /api/process-order, GET /api/orders, GET /api/orders/status and
// GET /api/orders/:id (the one print kiosks call over the network).

#include <memory>

#include <httplib.h>

#include "platform/background_tasks.h"
#include "services/printing/print_env.h"
#include "services/registry.h"

namespace zuno {

void SetupOrderRoutes(httplib::Server& server, const PrintEnv& env, std::shared_ptr<ServiceRegistry> services,
                      std::shared_ptr<BackgroundTasks> background);

}  // namespace zuno
