/*
 * Loads the order-kiosk list from the manifest and probes each kiosk's /api/health in turn, using
 * one HTTP client for the whole sweep. For each kiosk number it records whether the kiosk answered
 * 200 and whether its host lies in one of this machine's non-loopback networks. CheckAll writes
 * statuses_ under the exclusive side of mu_, while IsKioskReachable and GetHealthStatuses read
 * under the shared side. Readers therefore see a sweep's results kiosk by kiosk as they land.
 */
#include "services/health/kiosk_health_service.h"

#include <mutex>

#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/url.h"
#include "services/catalogue/manifest.h"

namespace zuno {

KioskHealthService::KioskHealthService(std::filesystem::path root, InterfaceLister interfaces,
                                       NameResolver resolver, std::chrono::milliseconds probe_timeout)
    : root_(std::move(root)),
      interfaces_(std::move(interfaces)),
      resolver_(std::move(resolver)),
      probe_timeout_(probe_timeout) {}

void KioskHealthService::CheckAll() {
  auto manifest = GetManifest(root_);
  // When the manifest cannot be loaded, every status from earlier sweeps stays as it was; nothing
  // is cleared.
  if (!manifest) {
    Logf("Kiosk health: failed to load manifest: {}", manifest.error().message);
    return;
  }
  if (manifest->OrderKiosks.empty()) return;

  // Interfaces are listed once per sweep and shared by every kiosk's subnet check.
  auto networks = getLocalNetworks(interfaces_);
  HttpClient client(probe_timeout_);
  for (const auto& kiosk : manifest->OrderKiosks) {
    KioskHealthStatus status{.KioskNumber = kiosk.KioskNumber, .Address = kiosk.Address};
    status.SameSubnet = isInLocalSubnet(kiosk.Address, networks, resolver_);
    status.LastChecked = LocalNow();
    auto answer = client.Send({.url = kiosk.Address + "/api/health"});
    // A transport failure and any status other than 200 (for example 503) both count as
    // unreachable.
    status.Reachable = answer && answer->status == 200;
    // The lock covers only the map write, not the probe, so readers never wait on a slow kiosk.
    // Entries are overwritten but never erased, so a kiosk dropped from the manifest keeps its
    // last status.
    std::unique_lock lock(mu_);
    statuses_[kiosk.KioskNumber] = std::move(status);
  }
}

bool KioskHealthService::IsKioskReachable(int kiosk_number) const {
  std::shared_lock lock(mu_);
  auto it = statuses_.find(kiosk_number);
  return it != statuses_.end() && it->second.Reachable;
}

std::map<int, KioskHealthStatus> KioskHealthService::GetHealthStatuses() const {
  std::shared_lock lock(mu_);
  return statuses_;
}

std::vector<InterfaceAddress> getLocalNetworks(const InterfaceLister& interfaces) {
  std::vector<InterfaceAddress> networks;
  auto listed = interfaces();
  // A failed listing yields no networks, which makes every later isInLocalSubnet call answer
  // false.
  if (!listed) return networks;
  for (auto& a : *listed) {
    if (!a.IsLoopback()) networks.push_back(std::move(a));
  }
  return networks;
}

bool isInLocalSubnet(const std::string& address, const std::vector<InterfaceAddress>& networks,
                     const NameResolver& resolver) {
  auto host = UrlHostName(address);
  if (!host || host->empty()) return false;
  auto ip = ParseIpAddress(*host);
  // When the host is not an IP literal, the resolver decides; a name it cannot resolve gives
  // false.
  if (!ip) ip = resolver(*host);
  if (!ip) return false;
  for (const auto& net : networks) {
    if (NetworkContains(net, *ip)) return true;
  }
  return false;
}

std::shared_ptr<KioskHealthService> InitKioskHealthService(const std::filesystem::path& root,
                                                           InterfaceLister interfaces) {
  auto service = std::make_shared<KioskHealthService>(root, std::move(interfaces), ResolveHostName);
  LogLine("Kiosk health service initialized");
  return service;
}

}  // namespace zuno
