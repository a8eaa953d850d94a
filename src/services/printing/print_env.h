#pragma once
// What printing reads and runs: the data root (resources/, the kiosk
// configuration, print-jobs/), the printer devices and the system's programs.

#include <filesystem>

#include "platform/child_process.h"
#include "services/printing/printer_detection.h"

namespace zuno {

struct PrintEnv {
  std::filesystem::path root = ".";
  DeviceTree devices;
  CommandRunner run = RunCommand;
};

}  // namespace zuno
