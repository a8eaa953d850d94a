/*
 * Builds and sends one HTTP request to ZunoAdmin for each call. The call's flags decide whether
 * the API key and the kiosk address headers are added, and a Content-Type header is added when
 * there is a body. Each Send uses a new HttpClient with the configured time-out.
 */
#include "services/admin/admin_client.h"

namespace zuno {

AdminClient::AdminClient(ClientSettings settings, AddressSource address)
    : settings_(std::move(settings)), address_(std::move(address)) {}

Result<HttpResponse> AdminClient::Send(const AdminCall& call) const {
  HttpRequest request{call.method, settings_.config.BaseURL + call.path, call.extra_headers,
                      call.json_body};
  if (call.api_key) request.headers.emplace_back("X-API-Key", settings_.config.APIKey);
  if (call.kiosk_address && address_) {
    // The address source is asked on every Send; an empty answer means no header is sent.
    if (std::string own = address_(); !own.empty()) {
      request.headers.emplace_back("X-Kiosk-Address", own);
    }
  }
  if (!call.json_body.empty()) request.headers.emplace_back("Content-Type", "application/json");
  HttpClient client(settings_.timeout);
  return client.Send(request);
}

}  // namespace zuno
