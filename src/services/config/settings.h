#pragma once
// How each ZunoAdmin client chooses its URL, API key and site ID: from the
// configuration file, from the environment, or from the built-in default.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "services/config/kiosk_config.h"

namespace zuno {

// What one ZunoAdmin client is given.
struct SyncConfig {
  std::string BaseURL;
  std::string APIKey;
  std::string SiteID;
};

struct ClientSettings {
  SyncConfig config;
  std::chrono::seconds timeout{30};
};

// Reads an environment variable; "" stands for unset.
using Environment = std::function<std::string(std::string_view name)>;
Environment ProcessEnvironment();

// Only the exact value "true" of ZUNO_SYNC_ON_STARTUP asks for a catalogue
// sync before serving.
bool StartupSyncRequested(const Environment& env);

// cfg baseUrl, else ZUNO_ADMIN_URL, else the built-in default.
std::string AdminURLChain(const KioskConfig& cfg, const Environment& env);
// ZUNO_ADMIN_URL, else the built-in default.
std::string EnvironmentAdminURL(const Environment& env);

// Service creators, resolved once when the service is made.
ClientSettings SyncServiceSettings(const std::filesystem::path& root, const Environment& env);
ClientSettings HeartbeatSettings(const std::filesystem::path& root, const Environment& env);
ClientSettings OrderUploadSettings(const std::filesystem::path& root, const Environment& env);
ClientSettings PrintStatusSettings(const std::filesystem::path& root, const Environment& env);
ClientSettings RegistrationSettings(const Environment& env);

// The services rebuilt from a configuration that registration has just saved.
ClientSettings SavedSyncSettings(const KioskConfig& saved, const Environment& env);
ClientSettings SavedHeartbeatSettings(const KioskConfig& saved, const Environment& env);

// Resolved afresh at every call; they need a configured API key.
Result<ClientSettings> AdminLookupSettings(const std::filesystem::path& root);
Result<ClientSettings> DeregisterSettings(const std::filesystem::path& root);

}  // namespace zuno
