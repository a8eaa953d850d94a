/*
 * Finds printer device files and classifies them. DetectPrinters expands each of the DeviceTree's
 * glob patterns and skips directories and paths that stat cannot read. It describes each remaining
 * file through classifyPrinter: USB vendor and product ids read from sysfs pick out the photo
 * printer, and otherwise the device path decides the thermal kind. Readiness comes from the tree's
 * writable check. GetThermalPrinter returns the first ready thermal printer in pattern order, then
 * sorted path order.
 */
#include "services/printing/printer_detection.h"

#include <algorithm>

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/text.h"

namespace zuno {

namespace {

std::vector<std::string> Glob(const std::string& pattern) {
  glob_t g{};
  std::vector<std::string> out;
  // A pattern with no matches or a glob error gives an empty list; globfree runs in every case.
  if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  }
  ::globfree(&g);
  std::sort(out.begin(), out.end());  // byte order, whatever the locale
  return out;
}

struct Kind {
  const char* type;
  const char* description;
};
constexpr Kind kCitizenCX02{"photo", "Citizen CX-02 Photo Printer"};
// By what the device path contains; first match wins.
constexpr std::pair<const char*, Kind> kThermalKinds[] = {
    {"usb", {"thermal", "USB Thermal Printer"}},
    {"tty", {"thermal", "Serial Thermal Printer"}},
    {"", {"thermal", "Thermal Printer"}},
};

}  // namespace

bool DeviceTree::DefaultWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

OrderedJson ToJson(const Printer& p) {
  OrderedJson j;
  j["name"] = p.Name;
  j["type"] = p.Type;
  j["status"] = p.Status;
  if (!p.Description.empty()) j["description"] = p.Description;
  if (!p.Location.empty()) j["location"] = p.Location;
  if (!p.URI.empty()) j["uri"] = p.URI;
  return j;
}

OrderedJson PrinterListJson(const std::vector<Printer>& printers) {
  // With no printers, "printers" stays null rather than becoming an empty array.
  OrderedJson list = nullptr;
  for (const auto& p : printers) list.push_back(ToJson(p));
  OrderedJson j;
  j["count"] = printers.size();
  j["printers"] = std::move(list);
  return j;
}

Result<std::pair<std::string, std::string>> getUSBVendorProduct(const std::string& device,
                                                                const DeviceTree& tree) {
  // Only the file name is used: /dev/usb/lp0 becomes lp0, looked up under the tree's usbmisc
  // directory.
  std::string name = std::filesystem::path(device).filename().string();
  // Textual on purpose: the kernel follows the "device" link before applying "..".
  std::string dir = tree.usbmisc.string() + "/" + name + "/device/../";
  auto vendor = ReadFile(dir + "idVendor");
  if (!vendor) return std::unexpected(vendor.error());
  auto product = ReadFile(dir + "idProduct");
  if (!product) return std::unexpected(product.error());
  // Trimming drops the newline that sysfs attribute files end with.
  return std::pair{std::string(TrimSpace(*vendor)), std::string(TrimSpace(*product))};
}

std::pair<std::string, std::string> classifyPrinter(const std::string& device, const DeviceTree& tree) {
  // An error reading the ids only skips this check, and the path test below still classifies the
  // device.
  if (auto ids = getUSBVendorProduct(device, tree); ids && ids->first == "1343" && ids->second == "000a") {
    return {kCitizenCX02.type, kCitizenCX02.description};
  }
  for (const auto& [needle, kind] : kThermalKinds) {
    // Substrings are tried in table order, so a path containing both "usb" and "tty" is a USB
    // printer.
    if (device.find(needle) != std::string::npos) return {kind.type, kind.description};
  }
  return {};  // unreachable: the last row matches everything
}

std::vector<Printer> DetectPrinters(const DeviceTree& tree) {
  std::vector<Printer> printers;
  for (const auto& pattern : tree.patterns) {
    for (const auto& path : Glob(pattern)) {
      struct stat st;
      // A path that vanished between glob and stat is skipped.
      if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      auto [type, description] = classifyPrinter(path, tree);
      // A device that cannot be written to is still listed, as offline, with "(inaccessible)"
      // appended to its description.
      bool ready = tree.writable(path);
      printers.push_back(Printer{
          .Name = path,
          .Type = type,
          .Status = ready ? "ready" : "offline",
          .Description = ready ? description : description + " (inaccessible)",
          .URI = path,
      });
    }
  }
  return printers;
}

Result<Printer> GetThermalPrinter(const DeviceTree& tree) {
  for (auto& p : DetectPrinters(tree)) {
    // The match is moved out of the temporary list, not copied.
    if (p.Type == "thermal" && p.Status == "ready") return std::move(p);
  }
  return Fail("no thermal printer available");
}

}  // namespace zuno
