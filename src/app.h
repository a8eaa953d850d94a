#pragma once
// What the engine and the workers are built from: the data root and the
// platform ports that tests replace, and the process-wide services.

#include <filesystem>
#include <memory>

#include "platform/net_interfaces.h"
#include "services/config/settings.h"
#include "services/registry.h"

namespace zuno {

struct App {
  std::filesystem::path root = ".";  // the data directory; resources/ lives below it
  Environment env = ProcessEnvironment();
  InterfaceLister interfaces = ListInterfaceAddresses;
  std::shared_ptr<ServiceRegistry> services = std::make_shared<ServiceRegistry>();
};

}  // namespace zuno
