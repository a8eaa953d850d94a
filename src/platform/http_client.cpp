/*
 * Wraps one reusable libcurl easy handle for each client. Send and Download both go through
 * Perform. Perform resets the handle, sets the request's method, headers and body plus a fixed
 * policy, runs the transfer and returns the HTTP status. The policy is the time-out, at most ten
 * redirects, http/https only, and peer and host verification. Send and Download differ only in the
 * write callback that takes the body. curl's global setup runs once per process, before the first
 * handle is made.
 */
#include "platform/http_client.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include <curl/curl.h>

namespace zuno {

namespace {

void GlobalInit() {
  static std::once_flag once;
  // call_once makes this safe when clients are created on several threads at once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full byte count tells curl every byte was taken.
std::size_t AppendToString(char* data, std::size_t size, std::size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

std::size_t AppendToFile(char* data, std::size_t size, std::size_t n, void* user) {
  // A short fwrite returns fewer bytes than curl passed, and curl then aborts the transfer with an
  // error.
  return std::fwrite(data, size, n, static_cast<std::FILE*>(user)) * size;
}

// A header list freed when it goes out of scope.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

// A FILE* closed when it goes out of scope.
struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() { curl_easy_cleanup(curl); }
};

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : handle_(std::make_unique<Handle>()), timeout_(timeout) {
  GlobalInit();
  // curl_easy_init can return null; Perform then fails with "http client unavailable".
  handle_->curl = curl_easy_init();
}

HttpClient::~HttpClient() = default;

namespace {

bool HasHttpScheme(std::string_view url) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::string head = lower(url.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

// Sets up `curl` for one exchange and runs it; the body goes to `write`.
Result<long> Perform(CURL* curl, std::chrono::milliseconds timeout, const HttpRequest& request,
                     curl_write_callback write, void* sink) {
  if (!curl) return Fail("http client unavailable");
  // curl would guess "http" for "192.168.1.30:8080"; an address without its
  // scheme is a configuration mistake to report, not to guess around.
  if (!HasHttpScheme(request.url)) {
    return Fail(request.method + " request failed: unsupported protocol scheme in \"" + request.url + "\"");
  }
  // Reset clears the previous request's options but keeps the connection cache, which is what lets
  // consecutive requests reuse connections.
  curl_easy_reset(curl);
  HeaderList headers;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers.list = curl_slist_append(headers.list, line.c_str());
  }
  char errbuf[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Time-outs then work without signals, which matters when clients run on several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A POST always gets an explicit body, even an empty one. The size is passed instead of
    // relying on string length, so the body may contain zero bytes.
    if (!request.body.empty() || request.method == "POST") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
  }
  // Without a fail-on-error option, an HTTP error status still counts as a successful transfer
  // here.
  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    // The URL stays out of the message: a registration key can be part of it.
    std::string cause = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return Fail(request.method + " request failed: " + cause);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

Result<HttpResponse> HttpClient::Send(const HttpRequest& request) {
  HttpResponse response;
  auto status = Perform(handle_->curl, timeout_, request, AppendToString, &response.body);
  if (!status) return std::unexpected(status.error());
  response.status = *status;
  return response;
}

Result<long> HttpClient::Download(const HttpRequest& request, const std::filesystem::path& dest) {
  // The "e" mode flag, a glibc extension, opens the file close-on-exec.
  File file{std::fopen(dest.c_str(), "wbe")};
  if (!file.f) return Fail("create " + dest.string() + ": cannot open file");
  auto status = Perform(handle_->curl, timeout_, request, AppendToFile, file.f);
  // Flushing before the decision means buffered bytes that fail to reach the file count as a
  // failed download.
  bool flushed = std::fflush(file.f) == 0;
  if (status && *status == 200 && flushed) return status;
  std::error_code ignored;
  std::filesystem::remove(dest, ignored);
  if (status && !flushed) return Fail("write " + dest.string() + ": disk error");
  // A non-200 status comes back as a value with the file removed. A transport failure comes back
  // as its error.
  return status;
}

}  // namespace zuno
