#pragma once
// Tells ZunoAdmin once a minute that the kiosk is alive, which version it
// runs and where on its network it can be reached.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/net_interfaces.h"
#include "services/admin/admin_client.h"

namespace zuno {

class HeartbeatService {
 public:
  HeartbeatService(ClientSettings settings, std::string version, InterfaceLister interfaces);
  // POST /api/kiosk/heartbeat; only 200 is success.
  Status SendHeartbeat() const;
  const SyncConfig& config() const { return admin_.config(); }

 private:
  AdminClient admin_;
  std::string version_;
};

// Prints "Heartbeat service initialized".
std::shared_ptr<HeartbeatService> InitHeartbeatService(const std::filesystem::path& root, const Environment& env,
                                                       const std::string& version, InterfaceLister interfaces);

}  // namespace zuno
