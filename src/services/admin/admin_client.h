#pragma once
// The base of every call to ZunoAdmin: URL, API key, the common headers and
// the whole-exchange time-out.

#include <functional>
#include <string>

#include "platform/http_client.h"
#include "services/config/settings.h"

namespace zuno {

// One call, as the calling service describes it.
struct AdminCall {
  std::string method = "GET";
  std::string path;       // begins with "/"; appended to the base URL as text
  std::string json_body;  // sent with Content-Type application/json when not empty
  bool api_key = true;    // the registration calls go without X-API-Key
  bool kiosk_address = false;  // catalogue calls and the heartbeat announce the kiosk
  HttpHeaders extra_headers;
};

// Yields the kiosk's own base URL, or "" for none.
using AddressSource = std::function<std::string()>;

// Talks to one ZunoAdmin with one set of settings. Safe to share between
// threads: each call uses its own connection.
class AdminClient {
 public:
  AdminClient(ClientSettings settings, AddressSource address);

  Result<HttpResponse> Send(const AdminCall& call) const;
  const SyncConfig& config() const { return settings_.config; }

 private:
  ClientSettings settings_;
  AddressSource address_;
};

}  // namespace zuno
