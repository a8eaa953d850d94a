/*
 * Serves the web client files embedded in the binary, falling back to index.html, and leaves API
 * and resource paths to the router.
 */
#include "static_file_middleware.h"

#include <utility>

#include "platform/embedded_files.h"
#include "routes/http.h"

namespace zuno {

namespace {

// Checked in order by suffix; a name matching none is served as text/plain.
constexpr std::pair<std::string_view, std::string_view> kClientTypes[] = {
    {".html", "text/html"},      {".css", "text/css"},   {".js", "application/javascript"},
    {".png", "image/png"},       {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},       {".svg", "image/svg+xml"}, {".webp", "image/webp"},
};

}  // namespace

std::string_view ClientContentType(std::string_view name) {
  for (const auto& [suffix, type] : kClientTypes) {
    if (name.ends_with(suffix)) return type;
  }
  return "text/plain";
}

httplib::Server::HandlerResponse StaticFileMiddleware(const httplib::Request& req,
                                                      httplib::Response& res) {
  using httplib::Server;
  std::string_view path = req.path;
  // A plain prefix test: /apix belongs to the router as well.
  if (path.starts_with("/api") || path.starts_with("/resources") || path.starts_with("/images")) {
    return Server::HandlerResponse::Unhandled;
  }
  // The leading slash is dropped so the path joins under build/client/. The root path becomes
  // build/client/ itself, which reaches index.html unless it names an embedded file.
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string name = "build/client/" + std::string(path);
  if (auto file = EmbeddedFile(name)) {
    res.status = 200;
    res.set_content(file->data(), file->size(), std::string(ClientContentType(name)));
    return Server::HandlerResponse::Handled;
  }
  // Any unknown path, including a missing asset, gets index.html with status 200.
  if (auto index = EmbeddedFile("build/client/index.html")) {
    res.status = 200;
    res.set_content(index->data(), index->size(), "text/html");
    return Server::HandlerResponse::Handled;
  }
  // Reached only when index.html is absent from the embedded files.
  SendError(res, 500, "Failed to read index.html file");
  return Server::HandlerResponse::Handled;
}

}  // namespace zuno
