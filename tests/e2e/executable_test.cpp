// The built program as a process: its start-up lines, its health answer and
// its exit when the port is taken. Needs port 8080 to itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/build_info.h"
#include "platform/files.h"
#include "admin_standin.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

// The kiosk started in `dir` with its output in files there.
struct KioskProcess {
  pid_t pid = -1;
  test::TempDir& dir;

  // `env`: "NAME=value" settings; ZunoAdmin is a closed local port unless set.
  explicit KioskProcess(test::TempDir& d, std::vector<std::string> env = {}) : dir(d) {
    env.push_back("ZUNO_ADMIN_URL=http://127.0.0.1:1");  // the first of a name wins
    // Built before fork: the child only calls async-signal-safe functions.
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      bool replaced = false;
      for (const auto& x : env) replaced |= x.substr(0, x.find('=') + 1) == entry.substr(0, entry.find('=') + 1);
      if (!replaced) env.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
      int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execle(ZUNO_KIOSK_BINARY, "zunokiosk", nullptr, envp.data());
      ::_exit(127);
    }
  }
  // Exit status, or -1 if still running after `wait`.
  int WaitExit(std::chrono::milliseconds wait) {
    for (auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
      int status;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  std::string Out() const { return ReadFile(dir.path() / "stdout.txt").value_or(""); }
  std::string Err() const { return ReadFile(dir.path() / "stderr.txt").value_or(""); }
  ~KioskProcess() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Polls /api/health until the kiosk answers or exits.
httplib::Result WaitForHealth(KioskProcess& kiosk, httplib::Client& client) {
  httplib::Result res = client.Get("/api/health");
  for (int i = 0; i < 200 && !res && kiosk.WaitExit(0ms) < 0; ++i) {
    std::this_thread::sleep_for(25ms);
    res = client.Get("/api/health");
  }
  return res;
}

TEST(Executable, ServesHealthAndASecondKioskCannotTakeThePort) {
  test::TempDir first_dir;
  KioskProcess first(first_dir);
  httplib::Client client("127.0.0.1", 8080);
  httplib::Result res = WaitForHealth(first, client);
  if (!res && first.pid < 0) GTEST_SKIP() << "port 8080 is taken by another program: " << first.Err();
  ASSERT_TRUE(res) << first.Out() << first.Err();
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"status":"ok","version":")" + std::string(Version) + R"("})");
  EXPECT_EQ(first.Out().rfind("Zuno Kiosk " + std::string(Version) + "\n", 0), 0u) << first.Out();

  // The request log names the path without its query string.
  auto again = client.Get("/api/health?key=SECRET");
  ASSERT_TRUE(again);
  std::this_thread::sleep_for(100ms);
  EXPECT_NE(first.Out().find("GET /api/health"), std::string::npos) << first.Out();
  EXPECT_EQ(first.Out().find("SECRET"), std::string::npos) << first.Out();

  test::TempDir second_dir;
  KioskProcess second(second_dir);
  ASSERT_EQ(second.WaitExit(10s), 1) << second.Out();
  EXPECT_EQ(second.Out().rfind("Zuno Kiosk " + std::string(Version) + "\n", 0), 0u);
  EXPECT_NE(second.Out().find("Server is running on http://localhost:8080\n"), std::string::npos);
  // "2025/01/31 14:05:09 Failed to start server:listen tcp :8080: bind: address already in use"
  std::string err = second.Err();
  ASSERT_GE(err.size(), 43u) << err;
  EXPECT_TRUE(std::regex_match(err.substr(0, 19), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"))) << err;
  EXPECT_EQ(err.substr(19, 24), " Failed to start server:") << err;
  EXPECT_NE(err.find("address already in use"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Executable, StartupSyncFetchesTheCatalogueBeforeServing) {
  test::TempDir catalogue, dir;
  catalogue.Write("manifest.json", R"({"version":"v7","name":"Shop"})");
  catalogue.Write("images/products/mug.png", "mug");
  standin::AdminStandin admin({.catalogue = catalogue.path(), .site_id = "site-1", .api_key = "key"});
  admin.Start();
  KioskProcess kiosk(dir, {"ZUNO_ADMIN_URL=" + admin.url(), "ZUNO_API_KEY=key", "ZUNO_SITE_ID=site-1",
                           "ZUNO_SYNC_ON_STARTUP=true"});
  httplib::Client client("127.0.0.1", 8080);
  auto res = WaitForHealth(kiosk, client);
  if (!res && kiosk.pid < 0) GTEST_SKIP() << "port 8080 is taken by another program: " << kiosk.Err();
  ASSERT_TRUE(res) << kiosk.Out() << kiosk.Err();
  std::string out = kiosk.Out();
  auto synced = out.find("Startup sync completed: 1 assets total, 1 updated\n");
  ASSERT_NE(synced, std::string::npos) << out;
  EXPECT_LT(synced, out.find("Server is running")) << out;
  auto image = client.Get("/images/products/mug.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->body, "mug");
  // The heartbeat went out at once, announcing the version.
  std::this_thread::sleep_for(200ms);
  bool heartbeat = false;
  for (const auto& r : admin.Requests()) heartbeat |= r.path == "/api/kiosk/heartbeat" && r.kiosk_version == Version;
  EXPECT_TRUE(heartbeat);
}

}  // namespace
}  // namespace zuno
