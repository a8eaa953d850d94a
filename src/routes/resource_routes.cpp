#include "routes/resource_routes.h"

#include "platform/file_responder.h"
#include "platform/paths.h"
#include "routes/http.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace fs = std::filesystem;

void serveResource(const httplib::Request& req, httplib::Response& res, const fs::path& dir,
                   const std::string& path, bool media_only) {
  // Refusals carry the status only.
  if (path.empty()) {
    res.status = 404;
    return;
  }
  std::string clean = CleanPath(std::string_view(path).substr(path.front() == '/' ? 1 : 0));
  // Also refuses names that merely begin with two dots ("..hidden.png").
  if (clean.starts_with("..") || clean.find("../") != std::string::npos) {
    res.status = 403;
    return;
  }
  if (media_only) {
    std::string_view first = std::string_view(clean).substr(0, clean.find('/'));
    if (first != "images" && first != "videos") {
      res.status = 404;
      return;
    }
  }
  // Joined as a relative path: "/images//etc/passwd" cleans to "/etc/passwd",
  // which must stay below the root.
  std::size_t start = clean.find_first_not_of('/');
  ServeFile(req, res, dir / (start == std::string::npos ? "" : clean.substr(start)));
}

void SetupResourceRoutes(httplib::Server& server, const fs::path& root) {
  fs::path resources = ResourcesDir(root);
  Get(server, R"(/resources(/.*))", [resources](const httplib::Request& req, httplib::Response& res) {
    serveResource(req, res, resources, req.matches[1], true);
  });
  Get(server, R"(/images(/.*))", [resources](const httplib::Request& req, httplib::Response& res) {
    serveResource(req, res, resources / "images", req.matches[1], false);
  });
}

}  // namespace zuno
