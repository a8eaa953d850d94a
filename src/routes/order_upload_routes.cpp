/*
 * Two local routes over the order uploader held in the registry. One runs an upload pass inside
 * the request and reports the counts. The other reports the stored cursor and the last upload
 * time. Both answer 503 while no uploader is loaded.
 */
#include "routes/order_upload_routes.h"

#include "routes/http.h"
#include "services/orders/order_upload_service.h"

namespace zuno {

namespace {

constexpr const char* kNotConfigured = "Order upload service not configured";

void triggerOrderUpload(ServiceRegistry& services, httplib::Response& res) {
  // Loaded on each request, so an uploader that is set or replaced later is picked up.
  auto uploader = services.order_uploader.load();
  if (!uploader) return SendError(res, 503, kNotConfigured);
  // Runs on the request thread, so the reply waits until the upload pass has finished.
  auto answer = uploader->UploadPendingOrders();
  // Failures reply with success false and the message, not in the plain SendError shape.
  if (!answer) return SendJson(res, 500, Json{{"success", false}, {"error", answer.error().message}});
  SendJson(res, 200, Json{{"success", true}, {"received", answer->Received}, {"duplicates", answer->Duplicates}});
}

void getOrderUploadStatus(ServiceRegistry& services, httplib::Response& res) {
  auto uploader = services.order_uploader.load();
  if (!uploader) return SendError(res, 503, kNotConfigured);
  OrderUploadState state = uploader->loadState();
  SendJson(res, 200, Json{{"lastUploadedId", state.LastUploadedID},
                          {"lastUploadTime", FormatRfc3339(state.LastUploadTime)}});
}

}  // namespace

void SetupOrderUploadRoutes(httplib::Server& server, std::shared_ptr<ServiceRegistry> services) {
  Post(server, "/api/orders/upload", LocalOnly([services](const httplib::Request&, httplib::Response& res) {
         triggerOrderUpload(*services, res);
       }));
  Get(server, "/api/orders/upload/status",
      LocalOnly([services](const httplib::Request&, httplib::Response& res) {
        getOrderUploadStatus(*services, res);
      }));
}

}  // namespace zuno
