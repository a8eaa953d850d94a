/*
 * Two local routes over the print status service. One flushes its queue inside the request; the
 * other reports how many entries are pending. Both answer 503 while the service is not loaded.
 */
#include "routes/print_status_routes.h"

#include "routes/http.h"
#include "services/orders/print_status_service.h"

namespace zuno {

namespace {

constexpr const char* kNotConfigured = "Print status service not configured";

void flushPrintStatus(ServiceRegistry& services, httplib::Response& res) {
  auto service = services.print_status.load();
  if (!service) return SendError(res, 503, kNotConfigured);
  // The reply is 200 with success true even when some entries fail; "failed" carries their count.
  FlushResult result = service->FlushQueue();
  SendJson(res, 200, Json{{"success", true}, {"sent", result.sent}, {"failed", result.failed}});
}

void getPrintStatusQueue(ServiceRegistry& services, httplib::Response& res) {
  auto service = services.print_status.load();
  if (!service) return SendError(res, 503, kNotConfigured);
  // Only the count is sent, not the queued entries themselves.
  SendJson(res, 200, Json{{"pending", service->GetPendingCount()}});
}

}  // namespace

void SetupPrintStatusRoutes(httplib::Server& server, std::shared_ptr<ServiceRegistry> services) {
  Post(server, "/api/print-status/flush", LocalOnly([services](const httplib::Request&, httplib::Response& res) {
         flushPrintStatus(*services, res);
       }));
  Get(server, "/api/print-status/queue", LocalOnly([services](const httplib::Request&, httplib::Response& res) {
        getPrintStatusQueue(*services, res);
      }));
}

}  // namespace zuno
