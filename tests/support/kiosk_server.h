#pragma once
// The kiosk's engine in-process on an ephemeral loopback port, over a data root.

#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "app.h"

namespace zuno::test {

class KioskServer {
 public:
  explicit KioskServer(App app);
  ~KioskServer();

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A client for this server; its answers are checked by the test.
  httplib::Client client() const;
  App& app() { return app_; }

 private:
  App app_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace zuno::test
