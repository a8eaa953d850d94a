#pragma once
// What the engine and the workers are built from: the data root and the
// platform ports that tests replace. Later services join it here.

#include <filesystem>

#include "platform/net_interfaces.h"
#include "services/config/settings.h"

namespace zuno {

struct App {
  std::filesystem::path root = ".";  // the data directory; resources/ lives below it
  Environment env = ProcessEnvironment();
  InterfaceLister interfaces = ListInterfaceAddresses;
};

}  // namespace zuno
