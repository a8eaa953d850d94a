/*
 * Sends a heartbeat to ZunoAdmin through an AdminClient, adding the kiosk version as a header when
 * one is set. The interface lister is wrapped into a callback, so the client can ask for the
 * kiosk's local address through GetLocalAddress rather than being handed a fixed value.
 */
#include "services/heartbeat/heartbeat_service.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "services/catalogue/local_address.h"

namespace zuno {

HeartbeatService::HeartbeatService(ClientSettings settings, std::string version, InterfaceLister interfaces)
    : admin_(std::move(settings), [interfaces = std::move(interfaces)] { return GetLocalAddress(interfaces); }),
      version_(std::move(version)) {}

Status HeartbeatService::SendHeartbeat() const {
  AdminCall call{.method = "POST", .path = "/api/kiosk/heartbeat", .kiosk_address = true};
  if (!version_.empty()) call.extra_headers.emplace_back("X-Kiosk-Version", version_);
  auto res = admin_.Send(call);
  // Transport errors pass through unchanged; a reply of 503, for example, becomes "heartbeat
  // failed with status 503".
  if (!res) return std::unexpected(res.error());
  if (res->status != 200) return Fail(fmt::format("heartbeat failed with status {}", res->status));
  return {};
}

std::shared_ptr<HeartbeatService> InitHeartbeatService(const std::filesystem::path& root, const Environment& env,
                                                       const std::string& version, InterfaceLister interfaces) {
  auto service = std::make_shared<HeartbeatService>(HeartbeatSettings(root, env), version, std::move(interfaces));
  LogLine("Heartbeat service initialized");
  return service;
}

}  // namespace zuno
