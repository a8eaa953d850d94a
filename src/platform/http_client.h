#pragma once
// HTTP client over libcurl: whole-exchange time-out, redirects followed,
// certificates always checked, response bodies to a string or a file.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace zuno {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// One connection cache: consecutive requests to the same server reuse the
// connection. Not for use by two threads at once; cheap to create.
class HttpClient {
 public:
  explicit HttpClient(std::chrono::milliseconds timeout);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Transport failures are errors; any HTTP status is a response.
  Result<HttpResponse> Send(const HttpRequest& request);

  // Streams the body into `dest` and returns the status. The file is kept
  // only for a 200 answer that arrived whole; otherwise it is removed.
  Result<long> Download(const HttpRequest& request, const std::filesystem::path& dest);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::chrono::milliseconds timeout_;
};

}  // namespace zuno
