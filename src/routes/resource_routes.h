#pragma once
// Catalogue files for the browser: /resources/* and /images/*.

#include <filesystem>
#include <string>

#include <httplib.h>

namespace zuno {

void SetupResourceRoutes(httplib::Server& server, const std::filesystem::path& root);

// `path` is the matched rest of the URL, beginning with "/". Only images/ and
// videos/ are served when `media_only` (the /resources route).
void serveResource(const httplib::Request& req, httplib::Response& res,
                   const std::filesystem::path& dir, const std::string& path, bool media_only);

}  // namespace zuno
