#pragma once
// Answers a request with a file from disk: content type, Last-Modified,
// conditional requests and single byte ranges, streamed without loading the
// whole file.

#include <filesystem>
#include <string>
#include <string_view>

#include <httplib.h>

namespace zuno {

// Serves `file`; a directory or an unreadable file answers 404 with an empty body.
void ServeFile(const httplib::Request& req, httplib::Response& res,
               const std::filesystem::path& file);

// By extension (case-insensitive), else by the first bytes.
std::string ContentTypeFor(std::string_view name, std::string_view head);

// RFC 7231 dates ("Mon, 02 Jan 2006 15:04:05 GMT").
std::string FormatHttpDate(std::time_t t);
bool ParseHttpDate(const std::string& text, std::time_t& out);

}  // namespace zuno
