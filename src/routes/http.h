#pragma once
// What every route group shares: JSON answers, route registration and the
// local-only guard.

#include <string>
#include <string_view>

#include <httplib.h>

#include "platform/json.h"

namespace zuno {

using Handler = httplib::Server::Handler;

// JSON with "application/json; charset=utf-8".
void SendJson(httplib::Response& res, int status, const Json& body);
void SendJson(httplib::Response& res, int status, const OrderedJson& body);
// {"error": message}
void SendError(httplib::Response& res, int status, std::string_view message);

// Registration that lets the engine tell a handler's own 404 from a path no
// route matched (see RouteMatched).
void Get(httplib::Server& server, const std::string& pattern, Handler handler);
void Post(httplib::Server& server, const std::string& pattern, Handler handler);
void Delete(httplib::Server& server, const std::string& pattern, Handler handler);

// Per request: reset before routing, set when a registered handler runs.
void ResetRouteMatched();
bool RouteMatched();

// 127.0.0.0/8, ::1 and their IPv4-mapped forms.
bool IsLoopbackAddress(std::string_view address);

// Operator and customer routes answer only the kiosk's own browser; other
// clients get 403 {"error":"Forbidden"}.
Handler LocalOnly(Handler handler);

}  // namespace zuno
