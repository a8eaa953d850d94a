// 8 clients placing 250 orders each through POST /api/process-order on the
// real engine (no printers, no CUPS queue), then one batch upload of them all
// to a ZunoAdmin stand-in in this process. Reports orders per second, the
// slowest answer, any 5xx, and whether every order was stored and received.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <httplib.h>

#include "app.h"
#include "engine.h"
#include "platform/json.h"
#include "services/orders/order_service.h"
#include "services/orders/order_upload_service.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs a server on an ephemeral loopback port until destroyed.
struct Running {
  // The server must outlive this object, because the destructor stops and joins it through this
  // reference.
  httplib::Server& server;
  int port;
  std::thread thread;
  // `bound` is a port the caller has already bound. The thread serves on it, and the constructor
  // spins until `is_running()` so that the first request cannot arrive before the server accepts.
  Running(httplib::Server& s, int bound) : server(s), port(bound) {
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  // Stop comes before join, since `listen_after_bind()` only returns once the server is stopped.
  ~Running() {
    server.stop();
    thread.join();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The client count and the orders per client come from the command line and default to 8 x 250 =
  // 2000 orders.
  const int clients = argc > 1 ? std::atoi(argv[1]) : 8;
  const int each = argc > 2 ? std::atoi(argv[2]) : 250;
  char dir_template[] = "/tmp/zunokiosk-bench-XXXXXX";
  // `mkdtemp` replaces the XXXXXX with a unique suffix and creates the directory, which becomes
  // the engine's data root and is removed at the end.
  std::filesystem::path root = ::mkdtemp(dir_template);

  // ZunoAdmin's order upload: counts what it receives.
  httplib::Server admin;
  // This is atomic because the handler runs on the admin server's worker threads.
  std::atomic<long> received{0};
  admin.Post("/api/kiosk/orders", [&](const httplib::Request& req, httplib::Response& res) {
    auto body = zuno::Json::parse(req.body, nullptr, false);
    // A body that is not an object with an `orders` array counts as 0 received.
    long n = body.is_object() && body["orders"].is_array() ? long(body["orders"].size()) : 0;
    received += n;
    res.set_content(zuno::Json{{"received", n}, {"duplicates", 0}}.dump(), "application/json");
  });
  // `bind_to_any_port` picks a free loopback port, which the uploader is pointed at below.
  Running admin_running(admin, admin.bind_to_any_port("127.0.0.1"));

  zuno::App app;
  app.root = root;
  // The device search is pointed into the fresh, empty temp root, so it finds no printer node.
  app.devices.patterns = {(root / "dev/usb/lp*").string()};  // no printer
  app.devices.usbmisc = root / "sys";
  // Every system program the engine asks for reports exit code 1 without being run.
  app.run = [](const std::vector<std::string>&, const zuno::CommandOptions&) -> zuno::Result<zuno::CommandResult> {
    return zuno::CommandResult{.exit_code = 1};  // no CUPS queue
  };
  httplib::Server kiosk;
  zuno::ConfigureEngine(kiosk, app);
  kiosk.set_logger([](const httplib::Request&, const httplib::Response&) {});  // keep the output readable
  // With port 0, `BindEngine` returns the port it chose, and each client connects to that port.
  Running kiosk_running(kiosk, zuno::BindEngine(kiosk, "127.0.0.1", 0));

  std::atomic<int> server_errors{0}, other_failures{0};
  // There is one slot per client, and each thread writes only its own slot, so no lock is needed.
  std::vector<double> slowest(clients, 0);
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // `c` is captured by value. Everything else is captured by reference and stays alive until the
    // joins below.
    threads.emplace_back([&, c] {
      // Each thread keeps one client, so its requests can reuse a keep-alive connection.
      httplib::Client client("127.0.0.1", kiosk_running.port);
      client.set_read_timeout(30);
      for (int i = 0; i < each; ++i) {
        auto t0 = Clock::now();
        auto res = client.Post("/api/process-order",
                               R"({"product_id":"9b2f3c4d-0000-4000-8000-000000000001",)"
                               R"("customized_text":["Happy birthday","Sam"],"customer_name":"Sam"})",
                               "application/json");
        // Failed requests count toward the slowest time too.
        slowest[c] = std::max(slowest[c], std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // No response at all (connect failure or the 30 s timeout) and any status other than 201
        // count as other failures, while 5xx is counted on its own.
        if (!res) ++other_failures;
        else if (res->status >= 500) ++server_errors;
        else if (res->status != 201) ++other_failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  // The elapsed time runs from before the first thread starts to after the last one joins.
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  // The orders are read back from the database the engine wrote under root. A failed read or an
  // empty result counts as 0 stored.
  auto stored = zuno::OrderService(zuno::OrdersDbPath(root)).GetOrders();
  std::size_t count = stored && *stored ? (*stored)->size() : 0;
  std::printf("placed %d through POST /api/process-order, stored %zu, 5xx %d, other failures %d\n",
              clients * each, count, server_errors.load(), other_failures.load());
  std::printf("%.0f orders/s over %.2f s; slowest answer %.1f ms\n", clients * each / seconds, seconds,
              *std::max_element(slowest.begin(), slowest.end()));

  zuno::OrderUploadService uploader(
      root, zuno::ClientSettings{{"http://127.0.0.1:" + std::to_string(admin_running.port), "key", "site"},
                                 std::chrono::seconds(30)});
  auto t0 = Clock::now();
  // The upload is timed apart from the order placing.
  auto batch = uploader.UploadPendingOrders();
  double upload_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::printf("batch upload: %s, ZunoAdmin received %ld orders in %.0f ms\n", batch ? "ok" : batch.error().message.c_str(),
              received.load(), upload_ms);

  std::filesystem::remove_all(root);
  // The run passes only if all `clients * each` orders were stored and received and no request
  // failed in any way.
  bool ok = count == std::size_t(clients * each) && server_errors == 0 && other_failures == 0 && batch &&
            received == clients * each;
  return ok ? 0 : 1;
}
