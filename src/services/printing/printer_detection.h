#pragma once
// Finds the receipt and photo printers attached as character devices. Nothing
// is kept between calls: every call looks at the file system afresh.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"

namespace zuno {

// Where detection looks. Tests point it at a fake tree.
struct DeviceTree {
  std::vector<std::string> patterns = {"/dev/usb/lp*", "/dev/ttyUSB*", "/dev/ttyACM*"};
  std::filesystem::path usbmisc = "/sys/class/usbmisc";
  // Whether this process may open the device for writing.
  std::function<bool(const std::string&)> writable = DefaultWritable;

  static bool DefaultWritable(const std::string& path);
};

struct Printer {
  std::string Name;  // the device path
  std::string Type;  // "thermal" or "photo"
  std::string Status;
  std::string Description;
  std::string Location;
  std::string URI;
};

OrderedJson ToJson(const Printer& p);
// {"count": n, "printers": [...] or null}
OrderedJson PrinterListJson(const std::vector<Printer>& printers);

// Never fails: anything unreadable only shortens the list.
std::vector<Printer> DetectPrinters(const DeviceTree& tree = {});

// The USB idVendor and idProduct of a usbmisc device such as /dev/usb/lp0.
Result<std::pair<std::string, std::string>> getUSBVendorProduct(const std::string& device,
                                                                const DeviceTree& tree = {});

// Type and description.
std::pair<std::string, std::string> classifyPrinter(const std::string& device,
                                                    const DeviceTree& tree = {});

// The first ready thermal printer, or "no thermal printer available".
Result<Printer> GetThermalPrinter(const DeviceTree& tree = {});

}  // namespace zuno
