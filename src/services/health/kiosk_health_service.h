#pragma once
// Probes the site's order kiosks (GET /api/health) and keeps the latest
// result per kiosk number in memory, for the order lookup and the kiosk list.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/net_interfaces.h"
#include "platform/time_format.h"

namespace zuno {

struct KioskHealthStatus {
  int KioskNumber = 0;
  std::string Address;
  bool Reachable = false;
  bool SameSubnet = false;  // informative only
  TimePoint LastChecked = ZeroTime();
};

class KioskHealthService {
 public:
  KioskHealthService(std::filesystem::path root, InterfaceLister interfaces, NameResolver resolver,
                     std::chrono::milliseconds probe_timeout = std::chrono::seconds(3));

  // One sweep over the manifest's order kiosks, one probe after the other.
  void CheckAll();
  bool IsKioskReachable(int kiosk_number) const;
  // A copy the caller may keep.
  std::map<int, KioskHealthStatus> GetHealthStatuses() const;

 private:
  std::filesystem::path root_;
  InterfaceLister interfaces_;
  NameResolver resolver_;
  std::chrono::milliseconds probe_timeout_;
  mutable std::shared_mutex mu_;
  std::map<int, KioskHealthStatus> statuses_;
};

// This machine's addresses with their prefixes, loopback left out.
std::vector<InterfaceAddress> getLocalNetworks(const InterfaceLister& interfaces);
// Whether the host of `address` (a literal, or the first address a name
// resolves to) lies in one of `networks`.
bool isInLocalSubnet(const std::string& address, const std::vector<InterfaceAddress>& networks,
                     const NameResolver& resolver);

// Prints "Kiosk health service initialized".
std::shared_ptr<KioskHealthService> InitKioskHealthService(const std::filesystem::path& root,
                                                           InterfaceLister interfaces);

}  // namespace zuno
