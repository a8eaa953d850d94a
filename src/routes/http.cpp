/*
 * Holds the helpers every route group uses: JSON replies, registration wrappers and a
 * loopback-only guard. The wrappers set a thread-local flag whenever a registered handler runs.
 * RouteMatched only means something when ResetRouteMatched has run on the same thread before
 * routing.
 */
#include "routes/http.h"

namespace zuno {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

// Thread-local, so requests handled at the same time on other threads do not touch each other's
// flag.
thread_local bool t_route_matched = false;

Handler Marked(Handler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    // The flag is set before the handler runs, so a handler that answers 404 itself still counts
    // as matched.
    t_route_matched = true;
    handler(req, res);
  };
}

}  // namespace

void SendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(ToJsonText(body), kJsonType);
}

void SendJson(httplib::Response& res, int status, const OrderedJson& body) {
  res.status = status;
  res.set_content(ToJsonText(body), kJsonType);
}

void SendError(httplib::Response& res, int status, std::string_view message) {
  SendJson(res, status, Json{{"error", message}});
}

void Get(httplib::Server& server, const std::string& pattern, Handler handler) {
  server.Get(pattern, Marked(std::move(handler)));
}

void Post(httplib::Server& server, const std::string& pattern, Handler handler) {
  server.Post(pattern, Marked(std::move(handler)));
}

void Delete(httplib::Server& server, const std::string& pattern, Handler handler) {
  server.Delete(pattern, Marked(std::move(handler)));
}

void ResetRouteMatched() { t_route_matched = false; }
bool RouteMatched() { return t_route_matched; }

bool IsLoopbackAddress(std::string_view address) {
  if (address.starts_with("::ffff:")) address.remove_prefix(7);
  return address == "::1" || address.starts_with("127.");
}

Handler LocalOnly(Handler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    // The address is checked before the wrapped handler runs, so a refused request never reaches
    // it.
    if (!IsLoopbackAddress(req.remote_addr)) return SendError(res, 403, "Forbidden");
    handler(req, res);
  };
}

}  // namespace zuno
