/*
 * Tests printer discovery over a fake device tree. DetectPrinters expands the tree's glob patterns
 * in pattern order, sorts the matches within each pattern and skips directories. It marks a device
 * offline when it is not writable and classifies it either by its path or by the USB vendor and
 * product ids found through the usbmisc class link. GetThermalPrinter returns the first ready
 * thermal device.
 */
#include "services/printing/printer_detection.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

// A fake /dev and /sys/class/usbmisc; "offline" devices are read-only files.
class FakeDevices {
 public:
  FakeDevices() {
    // The patterns are searched in this order, which fixes the order of the list.
    tree.patterns = {dev("usb/lp*"), dev("ttyUSB*"), dev("ttyACM*")};
    tree.usbmisc = dir.path() / "sys/class/usbmisc";
    // Writable means the owner write bit is set; a path that stat cannot read counts as not
    // writable.
    tree.writable = [](const std::string& p) {
      struct stat st;
      return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
    };
  }
  std::string dev(const std::string& name) const { return (dir.path() / "dev" / name).string(); }

  // Returns the full path, which also serves as the printer's name and uri.
  std::string Add(const std::string& name, bool writable = true) {
    auto path = dir.Write("dev/" + name, "");
    if (!writable) fs::permissions(path, fs::perms(0444));
    return path.string();
  }
  // The usbmisc entry links to the USB interface; its parent holds the ids.
  void AddUsbIds(const std::string& name, const std::string& vendor, const std::string& product) {
    // Mirrors the sysfs layout: the ids sit in the USB device folder, and the interface folder
    // lies below it.
    auto device = "sys/devices/usb1/1-1-" + name;
    dir.Write(device + "/idVendor", vendor + "\n");
    dir.Write(device + "/idProduct", product + "\n");
    fs::create_directories(dir.path() / device / "1-1:1.0");
    fs::create_directories(tree.usbmisc / name);
    // The lookup follows this link to the interface and goes up one level to read idVendor and
    // idProduct.
    fs::create_symlink(dir.path() / device / "1-1:1.0", tree.usbmisc / name / "device");
  }

  test::TempDir dir;
  DeviceTree tree;
};

// Printer names in detection order.
std::vector<std::string> Names(const std::vector<Printer>& printers) {
  std::vector<std::string> names;
  for (const auto& p : printers) names.push_back(p.Name);
  return names;
}

TEST(PrinterDetectionTest, NoDeviceAtAll) {
  FakeDevices devices;
  EXPECT_TRUE(DetectPrinters(devices.tree).empty());
  // An empty list is written with a zero count and null printers.
  EXPECT_EQ(ToJsonText(PrinterListJson({})), R"({"count":0,"printers":null})");
  auto def = GetThermalPrinter(devices.tree);
  ASSERT_FALSE(def);
  EXPECT_EQ(def.error().message, "no thermal printer available");
}

TEST(PrinterDetectionTest, ReadyUsbThermalPrinter) {
  FakeDevices devices;
  std::string lp0 = devices.Add("usb/lp0");
  auto printers = DetectPrinters(devices.tree);
  ASSERT_EQ(printers.size(), 1u);
  // A writable usb/lp device is a ready USB thermal printer whose name and uri are both the device
  // path.
  EXPECT_EQ(ToJsonText(ToJson(printers[0])),
            R"({"name":")" + lp0 + R"(","type":"thermal","status":"ready","description":"USB Thermal Printer","uri":")" +
                lp0 + R"("})");
  EXPECT_EQ(GetThermalPrinter(devices.tree)->Name, lp0);
}

TEST(PrinterDetectionTest, ListOrderSkipsDirectories) {
  FakeDevices devices;
  // Created out of order; within a pattern the matches sort as strings, so lp10 comes before lp2,
  // and the patterns keep their order.
  for (auto name : {"ttyACM0", "ttyUSB0", "usb/lp2", "usb/lp10", "usb/lp1", "usb/lp0"}) devices.Add(name);
  // A directory that matches the pattern is not a printer.
  fs::create_directories(devices.dev("usb/lp5"));
  EXPECT_THAT(Names(DetectPrinters(devices.tree)),
              testing::ElementsAre(devices.dev("usb/lp0"), devices.dev("usb/lp1"), devices.dev("usb/lp10"),
                                   devices.dev("usb/lp2"), devices.dev("ttyUSB0"), devices.dev("ttyACM0")));
}

TEST(PrinterDetectionTest, OfflineSerialPrinterIsListedButNeverDefault) {
  FakeDevices devices;
  devices.Add("ttyUSB0", /*writable=*/false);
  auto printers = DetectPrinters(devices.tree);
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].Status, "offline");
  // Offline devices get an inaccessible suffix on their description.
  EXPECT_EQ(printers[0].Description, "Serial Thermal Printer (inaccessible)");
  // An offline device is never picked as the thermal printer.
  EXPECT_FALSE(GetThermalPrinter(devices.tree));
}

TEST(PrinterDetectionTest, CitizenPhotoPrinterIsToldApartByItsUsbIds) {
  FakeDevices devices;
  devices.Add("usb/lp0");
  std::string lp1 = devices.Add("usb/lp1");
  // These ids mark lp0 as the photo printer; lp1's ids are not special, so it stays thermal and
  // becomes the default.
  devices.AddUsbIds("lp0", "1343", "000a");
  devices.AddUsbIds("lp1", "0416", "5011");
  auto printers = DetectPrinters(devices.tree);
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].Type, "photo");
  EXPECT_EQ(printers[0].Description, "Citizen CX-02 Photo Printer");
  EXPECT_EQ(printers[1].Description, "USB Thermal Printer");
  EXPECT_EQ(GetThermalPrinter(devices.tree)->Name, lp1);

  auto ids = getUSBVendorProduct(devices.dev("usb/lp0"), devices.tree);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->first, "1343");
  EXPECT_EQ(ids->second, "000a");
  // A device without a usbmisc entry has no ids.
  EXPECT_FALSE(getUSBVendorProduct(devices.dev("ttyUSB0"), devices.tree));
}

TEST(PrinterDetectionTest, DefaultSkipsOfflinePrinters) {
  FakeDevices devices;
  devices.Add("usb/lp0", /*writable=*/false);
  std::string acm = devices.Add("ttyACM0");
  // The offline USB device is passed over for a later, ready serial one.
  EXPECT_EQ(GetThermalPrinter(devices.tree)->Name, acm);
}

TEST(PrinterDetectionTest, ClassificationByPath) {
  FakeDevices devices;
  // Paths outside the fake tree are classified by name alone: usb/lp is USB, ttyUSB and ttyACM are
  // serial, and anything else is plain thermal.
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/usb/lp0", "USB Thermal Printer"},
      {"/dev/ttyUSB0", "Serial Thermal Printer"},  // "USB", not "usb"
      {"/dev/ttyACM0", "Serial Thermal Printer"},
      {"/dev/lp0", "Thermal Printer"},
  };
  for (const auto& [path, description] : cases) {
    EXPECT_EQ(classifyPrinter(path, devices.tree), std::make_pair(std::string("thermal"), description)) << path;
  }
}

}  // namespace
}  // namespace zuno
