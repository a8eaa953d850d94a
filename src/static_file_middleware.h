#pragma once
// Serves the embedded web client at every path outside /api, /resources and
// /images; unknown paths get index.html so client-side routes work.

#include <string_view>

#include <httplib.h>

namespace zuno {

// Answers and reports Handled, or leaves the request to the router.
httplib::Server::HandlerResponse StaticFileMiddleware(const httplib::Request& req,
                                                      httplib::Response& res);

// The web client's content type for a file name, by its first matching suffix.
std::string_view ClientContentType(std::string_view name);

}  // namespace zuno
