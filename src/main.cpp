// Zuno Kiosk: one process per kiosk serving the API and the touch client on :8080.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <httplib.h>

#include "app.h"
#include "engine.h"
#include "platform/build_info.h"
#include "platform/log.h"
#include "platform/text.h"
#include "services/catalogue/sync_service.h"
#include "services/health/kiosk_health_service.h"
#include "services/heartbeat/heartbeat_service.h"
#include "services/orders/order_upload_service.h"
#include "services/orders/print_status_service.h"
#include "services/printing/photo_composite.h"
#include "workers.h"

int main() {
  using namespace zuno;
  // The photo font is checked before anything else: a kiosk that cannot
  // draw customers' names must not start.
  if (const auto& font = EmbeddedFont(); !font) {
    std::fprintf(stderr, "%s %s\n", LocalTimestamp().c_str(), font.error().message.c_str());
    return 1;
  }
  Logf("Zuno Kiosk {}", Version);

  App app;  // the working directory is the kiosk's data directory

  // The services, in the order sync, registration, order upload, heartbeat,
  // kiosk health, print status, update checker; the ones not built yet join
  // in their places.
  app.services->sync.store(InitSyncService(app.root, app.env, app.interfaces));
  // Registration joins here.
  app.services->order_uploader.store(InitOrderUploadService(app.root, app.env));
  app.services->heartbeat.store(InitHeartbeatService(app.root, app.env, std::string(Version), app.interfaces));
  app.services->kiosk_health.store(InitKioskHealthService(app.root, app.interfaces));
  app.services->print_status.store(InitPrintStatusService(app.root, app.env));
  // The update checker joins here.

  if (StartupSyncRequested(app.env)) runStartupSync(*app.services);

  httplib::Server server;
  ConfigureEngine(server, app);

  // After every route is registered.
  auto workers = StartWorkers(app.services);

  LogLine("Server is running on http://localhost:8080");
  errno = 0;
  std::string failure;
  if (BindEngine(server, "::", 8080) < 0) {
    failure = "listen tcp :8080: bind: " + LowerFirst(errno ? std::strerror(errno) : "cannot open the port");
  } else if (!server.listen_after_bind()) {
    failure = "serve: the server stopped";
  }
  std::fprintf(stderr, "%s Failed to start server:%s\n", LocalTimestamp().c_str(),
               failure.c_str());
  // At once: the workers may be in the middle of a call to ZunoAdmin.
  std::fflush(stdout);
  std::_Exit(1);
}
