#pragma once
// What the engine and the workers are built from: the data root and the
// platform ports that tests replace, and the process-wide services.

#include <filesystem>
#include <memory>

#include "platform/background_tasks.h"
#include "platform/net_interfaces.h"
#include "services/config/settings.h"
#include "services/printing/print_env.h"
#include "services/registry.h"

namespace zuno {

struct App {
  std::filesystem::path root = ".";  // the data directory; resources/ lives below it
  Environment env = ProcessEnvironment();
  InterfaceLister interfaces = ListInterfaceAddresses;
  DeviceTree devices;                // printer device nodes and their sysfs entries
  CommandRunner run = RunCommand;    // lp, lpstat and the other system programs
  std::shared_ptr<ServiceRegistry> services = std::make_shared<ServiceRegistry>();
  // Work requests start without waiting (order uploads); joined on destruction.
  std::shared_ptr<BackgroundTasks> background = std::make_shared<BackgroundTasks>();

  PrintEnv print_env() const { return {root, devices, run}; }
};

}  // namespace zuno
