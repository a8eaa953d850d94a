/*
 * Checks the LocalOnly handler wrapper and the content types chosen for bundled client files.
 */
#include "routes/http.h"

#include <gtest/gtest.h>

#include "static_file_middleware.h"

namespace zuno {
namespace {

// LocalOnly runs the wrapped handler only for loopback peers: any 127.x.x.x address, ::1, and
// IPv4-mapped loopback. Every other peer gets a 403 JSON error and the handler never runs.
TEST(LocalOnly, AnswersLoopbackClientsOnly) {
  struct Case {
    const char* addr;
    bool allowed;
  } cases[] = {
      {"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
      {"192.168.1.5", false}, {"::ffff:10.0.0.2", false}, {"fe80::1", false}, {"1270.0.0.1", false},
      {"", false},
  };
  // 1270.0.0.1 is refused, so a leading 127 in the text is not enough, and an empty address is
  // refused too.
  for (const auto& c : cases) {
    bool ran = false;
    Handler guarded = LocalOnly([&](const httplib::Request&, httplib::Response& res) {
      ran = true;
      res.status = 200;
    });
    httplib::Request req;
    req.remote_addr = c.addr;
    httplib::Response res;
    guarded(req, res);
    EXPECT_EQ(ran, c.allowed) << c.addr;
    if (!c.allowed) {
      EXPECT_EQ(res.status, 403);
      EXPECT_EQ(res.body, R"({"error":"Forbidden"})");
      EXPECT_EQ(res.get_header_value("Content-Type"), "application/json; charset=utf-8");
    }
  }
}

// Only exact lowercase suffixes from a fixed list match; .ico, uppercase names and .js.map fall
// back to text/plain.
TEST(ClientContentType, FirstMatchingSuffixCaseSensitive) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"index.html", "text/html"}, {"assets/a.css", "text/css"}, {"assets/a.js", "application/javascript"},
      {"a.png", "image/png"}, {"a.jpg", "image/jpeg"}, {"a.jpeg", "image/jpeg"}, {"a.gif", "image/gif"},
      {"a.svg", "image/svg+xml"}, {"a.webp", "image/webp"}, {"favicon.ico", "text/plain"},
      {"A.PNG", "text/plain"}, {"a.js.map", "text/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientContentType(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace zuno
