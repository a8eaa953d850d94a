// The ZunoAdmin client base against the fake ZunoAdmin: headers, time-outs,
// redirects and downloads.

#include "services/admin/admin_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/fake_admin.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

// Settings for a client aimed at the given FakeAdmin: the inner braces fill URL, key and site
// "site-1", the outer one adds the time-out, five seconds unless given.
ClientSettings Settings(const test::FakeAdmin& admin, std::string key, std::chrono::seconds timeout = 5s) {
  return {{admin.url(), std::move(key), "site-1"}, timeout};
}

TEST(AdminClient, SendsTheCommonHeaders) {
  test::FakeAdmin admin;
  admin.On("POST", "/api/kiosk/heartbeat", {200, "{}"});
  // The second argument supplies the kiosk address when a request asks for it; a fixed LAN URL
  // here lets the test check that X-Kiosk-Address carries it unchanged.
  AdminClient client(Settings(admin, "k-123"), [] { return std::string("http://192.168.1.20:8080"); });
  // kiosk_address makes the client call the address callback, extra_headers pass through as given,
  // and the JSON body brings the application/json Content-Type checked below.
  auto res = client.Send({.method = "POST", .path = "/api/kiosk/heartbeat", .json_body = R"({"a":1})",
                          .kiosk_address = true, .extra_headers = {{"X-Kiosk-Version", "0.3.16"}}});
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(res->status, 200);
  // at(0) throws if the fake saw no request, so a missing call fails the test instead of reading
  // an absent element.
  auto seen = admin.Requests().at(0);
  EXPECT_EQ(seen.path, "/api/kiosk/heartbeat");
  EXPECT_EQ(seen.Header("X-API-Key"), "k-123");
  EXPECT_EQ(seen.Header("X-Kiosk-Address"), "http://192.168.1.20:8080");
  EXPECT_EQ(seen.Header("X-Kiosk-Version"), "0.3.16");
  EXPECT_EQ(seen.Header("Content-Type"), "application/json");
  EXPECT_EQ(seen.body, R"({"a":1})");
}

// Accepts one connection on loopback and keeps the raw request head: the
// engine under the fake ZunoAdmin drops headers whose value is empty.
class RawCapture {
 public:
  // The zeroed address leaves port 0, so the system picks a free loopback port, which getsockname
  // reads back into port_.
  RawCapture() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 1);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Serves one connection: reads up to the blank line ending the header block, answers a fixed
    // 200 with a two-byte body, then closes, so the client receives a whole answer.
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      char buf[4096];
      // A read returning zero or an error ends the loop early, keeping whatever part of the head
      // arrived.
      while (head_.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        head_.append(buf, n);
      }
      // Writing sizeof answer - 1 bytes leaves out the array's terminating NUL, so exactly the
      // headers and "{}" go out, matching Content-Length: 2.
      const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      (void)!::write(c, answer, sizeof answer - 1);
      ::close(c);
    });
  }
  ~RawCapture() {
    ::close(fd_);
    // joinable() is false once Head() has joined, so the destructor joins only a thread not yet
    // joined.
    if (thread_.joinable()) thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request head, once the answer has been read.
  std::string Head() {
    // Joining first means the thread has written its answer and stopped touching head_ before it
    // is read.
    thread_.join();
    return head_;
  }

 private:
  // fd_ is the listening socket closed in the destructor; port_ is the port the system chose.
  int fd_, port_;
  std::string head_;
  std::thread thread_;
};

TEST(AdminClient, EmptyKeyIsStillSentAndNoAddressMeansNoHeader) {
  RawCapture capture;
  // The address callback returns an empty string, which must suppress X-Kiosk-Address even though
  // the request asks for the address.
  AdminClient client({{capture.url(), "", "site-1"}, 5s}, [] { return std::string(); });
  // No method is given, so the request line checked below shows the default is GET; with no body
  // there is no Content-Type.
  auto res = client.Send({.path = "/api/kiosk/manifest/site-1/version", .kiosk_address = true});
  ASSERT_TRUE(res) << res.error().message;
  std::string head = capture.Head();
  EXPECT_NE(head.find("GET /api/kiosk/manifest/site-1/version HTTP/1.1\r\n"), std::string::npos) << head;
  // Looking for the name at a line start checks that an X-API-Key line is present, whatever value
  // follows.
  EXPECT_NE(head.find("\r\nX-API-Key:"), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Kiosk-Address"), std::string::npos) << head;
  EXPECT_EQ(head.find("Content-Type"), std::string::npos) << head;
}

TEST(AdminClient, RegistrationCallsGoWithoutTheKey) {
  test::FakeAdmin admin;
  admin.On("POST", "/api/kiosk/register", {201, "{}"});
  // An empty address callback is enough because this request does not ask for the address.
  AdminClient client(Settings(admin, "k"), {});
  // api_key = false removes the X-API-Key header altogether, unlike an empty key, which is still
  // sent.
  auto res = client.Send({.method = "POST", .path = "/api/kiosk/register", .json_body = "{}", .api_key = false});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_FALSE(admin.Requests().at(0).HasHeader("X-API-Key"));
}

TEST(AdminClient, TimeOutCoversTheWholeExchange) {
  test::FakeAdmin admin;
  // The fake waits three seconds before answering while the client allows one second.
  admin.On("GET", "/slow", {.status = 200, .body = "late", .delay = 3s});
  AdminClient client(Settings(admin, "k", 1s), {});
  auto start = std::chrono::steady_clock::now();
  auto res = client.Send({.path = "/slow"});
  EXPECT_FALSE(res);
  // The bound sits just under the fake's three-second delay, so passing shows the client gave up
  // before the answer arrived.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2900ms);
}

TEST(AdminClient, StatusesOtherThan200AreAnswersNotErrors) {
  test::FakeAdmin admin;
  admin.On("GET", "/api/kiosk/manifest/site-1", {.status = 500, .body = "boom"});
  AdminClient client(Settings(admin, "k"), {});
  auto res = client.Send({.path = "/api/kiosk/manifest/site-1"});
  // A 500 is still a value: the result is an error only when no HTTP answer comes back.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
}

TEST(AdminClient, UnreachableServerIsAnErrorWithoutTheUrl) {
  // Port 1 on loopback is expected to refuse the connection; the two-second time-out bounds the
  // test otherwise.
  AdminClient client({{"http://127.0.0.1:1", "k", ""}, std::chrono::seconds(2)}, {});
  auto res = client.Send({.path = "/api/kiosk/register/SECRET-KEY/status"});
  ASSERT_FALSE(res);
  // The path holds a key-like segment, and the error text must not repeat the URL, so such
  // segments stay out of error messages.
  EXPECT_EQ(res.error().message.find("SECRET-KEY"), std::string::npos) << res.error().message;
}

TEST(HttpClient, FollowsRedirects) {
  test::FakeAdmin admin;
  admin.On("GET", "/old", {.status = 302, .body = ""});
  // The fake cannot set Location through On(); a redirect to itself is shown
  // by a second server answering the final path.
  httplib::Server redirector;
  // The redirector answers /old with a redirect to the fake's /new, so the client has to cross to
  // another server to reach the body.
  redirector.Get("/old", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(admin.url() + "/new");
  });
  admin.On("GET", "/new", {200, "arrived"});
  int port = redirector.bind_to_any_port("127.0.0.1");
  std::thread t([&] { redirector.listen_after_bind(); });
  while (!redirector.is_running()) std::this_thread::yield();
  // The loop above spins until the listener runs, so this request is not sent before the
  // redirector accepts connections.
  HttpClient client(5s);
  auto res = client.Send({.url = "http://127.0.0.1:" + std::to_string(port) + "/old"});
  // The redirector is stopped and joined before any ASSERT can return, since destroying a still
  // joinable std::thread terminates the program.
  redirector.stop();
  t.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "arrived");
}

TEST(HttpClient, DownloadKeepsOnlyAWhole200Answer) {
  test::FakeAdmin admin;
  test::TempDir dir;
  // A 300000-byte body checks that the whole answer, not just its first part, ends up in the file.
  std::string big(300000, 'a');
  admin.On("GET", "/asset", {200, big, "image/png"});
  admin.On("GET", "/missing", {404, "nope"});
  // drop has the fake cut the connection after announcing a 200, so a truncated body must count as
  // a failure.
  admin.On("GET", "/cut", {.status = 200, .body = "partial", .drop = true});
  HttpClient client(5s);
  auto base = admin.url();

  auto ok = client.Download({.url = base + "/asset"}, dir.path() / "a.png");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 200);
  EXPECT_EQ(*ReadFile(dir.path() / "a.png"), big);

  // A 404 comes back as a status, not an error, and still leaves no file at the target path.
  auto missing = client.Download({.url = base + "/missing"}, dir.path() / "m.png");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, 404);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "m.png"));

  auto cut = client.Download({.url = base + "/cut"}, dir.path() / "c.png");
  // The cut download fails and leaves no partial file behind.
  EXPECT_FALSE(cut);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.png"));
}

}  // namespace
}  // namespace zuno
