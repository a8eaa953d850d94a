/*
 * Runs the app's engine on a loopback port chosen by the system and serves it on a background
 * thread until destruction; tests talk to it through client().
 */
#include "support/kiosk_server.h"

#include <stdexcept>

#include "engine.h"

namespace zuno::test {

KioskServer::KioskServer(App app) : app_(std::move(app)) {
  ConfigureEngine(server_, app_);
  port_ = BindEngine(server_, "127.0.0.1", 0);
  if (port_ <= 0) throw std::runtime_error("cannot bind a test port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only takes effect once the accept loop runs.
  while (!server_.is_running()) std::this_thread::yield();
}

KioskServer::~KioskServer() {
  server_.stop();
  thread_.join();
}

httplib::Client KioskServer::client() const {
  httplib::Client c("127.0.0.1", port_);
  // A stuck handler then fails the request after ten seconds instead of hanging the test.
  c.set_read_timeout(10);
  return c;
}

}  // namespace zuno::test
