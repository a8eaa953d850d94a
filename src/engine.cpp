#include "engine.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include <fmt/format.h>

#include "platform/log.h"
#include "routes/core_routes.h"
#include "routes/http.h"
#include "routes/order_routes.h"
#include "routes/order_upload_routes.h"
#include "routes/print_kiosk_routes.h"
#include "routes/print_status_routes.h"
#include "routes/printer_routes.h"
#include "routes/sync_routes.h"
#include "routes/resource_routes.h"
#include "static_file_middleware.h"

namespace zuno {

namespace {

// The listening socket the engine created last on this thread (BindEngine).
thread_local socket_t t_bound_socket = -1;

using Clock = std::chrono::steady_clock;

// Worker threads: an idle keep-alive connection holds one, so leave room for
// the kiosk browser, print kiosks and long print or sync requests at once.
constexpr std::size_t kWorkerThreads = 32;

// Set when routing starts; requests the engine refuses before routing log no latency.
thread_local Clock::time_point t_request_start;

std::string ClientAddress(const httplib::Request& req) {
  std::string_view a = req.remote_addr;
  if (a.starts_with("::ffff:")) a.remove_prefix(7);
  return std::string(a);
}

// One line per request: time, status, latency, client, method and path. The
// path is the decoded one without its query string, which can carry a key.
void LogRequest(const httplib::Request& req, const httplib::Response& res) {
  std::chrono::duration<double, std::milli> latency{};
  if (t_request_start != Clock::time_point{}) latency = Clock::now() - t_request_start;
  t_request_start = {};
  Logf("{} | {:3d} | {:9.3f}ms | {} | {} {}", LocalTimestamp(), res.status, latency.count(),
       ClientAddress(req), req.method, req.path);
}

void Recover(const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
  std::string what = "unknown failure";
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "%s [Recovery] %s %s: %s\n", LocalTimestamp().c_str(), req.method.c_str(),
               req.path.c_str(), what.c_str());
  std::fflush(stderr);
  res.status = 500;
  res.body.clear();
}

}  // namespace

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &parts);
  return buf;
}

int BindEngine(httplib::Server& server, const std::string& host, int port) {
  t_bound_socket = -1;
  int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) return -1;
  // A second listen() on a listening socket only changes its queue length.
  if (t_bound_socket >= 0) ::listen(t_bound_socket, SOMAXCONN);
  return bound;
}

void ConfigureEngine(httplib::Server& server, App& app) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // SO_REUSEADDR only: the engine's default adds SO_REUSEPORT, which would let
  // a second kiosk process share port 8080 instead of failing to start.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    t_bound_socket = sock;
  });
  server.set_payload_max_length(kMaxRequestBody);
  // Small JSON answers would otherwise wait on delayed ACKs.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(1000);
  server.set_logger(LogRequest);
  server.set_exception_handler(Recover);
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    t_request_start = Clock::now();
    ResetRouteMatched();
    return StaticFileMiddleware(req, res);
  });
  // A path no route matched, or a known path asked with another method.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (res.status != 404 || RouteMatched()) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content("404 page not found", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      }));

  // The route table, in registration order.
  RegisterHealthRoute(server);
  RegisterManifestRoute(server, app.root);
  SetupResourceRoutes(server, app.root);
  SetupPrinterRoutes(server, app.devices);
  SetupOrderRoutes(server, app.print_env(), app.services, app.background);
  // Network routes join here.
  SetupSyncRoutes(server, app.root, app.services);
  // Registration, reset and display routes join here, in that order.
  SetupOrderUploadRoutes(server, app.services);
  // Update routes join here.
  SetupPrintKioskRoutes(server, app.print_env(), app.services);
  SetupPrintStatusRoutes(server, app.services);
}

}  // namespace zuno
