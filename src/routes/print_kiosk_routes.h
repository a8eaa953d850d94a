#pragma once
// The print kiosk's routes: GET /api/lookup-order, POST /api/print-order and
// GET /api/kiosks.

#include <memory>

#include <httplib.h>

#include "services/printing/print_env.h"
#include "services/registry.h"

namespace zuno {

void SetupPrintKioskRoutes(httplib::Server& server, const PrintEnv& env, std::shared_ptr<ServiceRegistry> services);

}  // namespace zuno
