/*
 * Builds the admin-client settings for each consumer from config.json and the environment. Sync,
 * heartbeat, upload and print-status settings prefer the saved configuration and fall back to the
 * environment; registration uses only the environment; admin lookup and deregistration use only
 * the file and fail without a key.
 */
#include "services/config/settings.h"

#include <cstdlib>

#include "platform/build_info.h"

namespace zuno {

namespace fs = std::filesystem;
using std::chrono::seconds;

Environment ProcessEnvironment() {
  return [](std::string_view name) {
    // An unset variable and an empty one both give an empty string.
    const char* v = std::getenv(std::string(name).c_str());
    return std::string(v ? v : "");
  };
}

// Only the exact text "true" counts; "1" or "TRUE" do not.
bool StartupSyncRequested(const Environment& env) { return env("ZUNO_SYNC_ON_STARTUP") == "true"; }

std::string EnvironmentAdminURL(const Environment& env) {
  std::string url = env("ZUNO_ADMIN_URL");
  return url.empty() ? std::string(DefaultAdminURL) : url;
}

std::string AdminURLChain(const KioskConfig& cfg, const Environment& env) {
  // Precedence: the configuration's baseUrl, then ZUNO_ADMIN_URL, then the built-in default.
  return cfg.BaseURL.empty() ? EnvironmentAdminURL(env) : cfg.BaseURL;
}

namespace {

// Consumers that need only a configured API key (heartbeat, uploads).
ClientSettings KeyedSettings(const fs::path& root, const Environment& env, seconds timeout) {
  auto cfg = LoadConfig(root);
  // A saved key wins; otherwise the key is ZUNO_API_KEY and the URL ignores the file's baseUrl.
  if (cfg && !cfg->APIKey.empty()) {
    return {{AdminURLChain(*cfg, env), cfg->APIKey, ""}, timeout};
  }
  return {{EnvironmentAdminURL(env), env("ZUNO_API_KEY"), ""}, timeout};
}

// Consumers that read the file only, never the environment.
Result<ClientSettings> FileOnlySettings(const fs::path& root, std::string_view missing_message) {
  auto cfg = LoadConfig(root);
  if (!cfg || cfg->APIKey.empty()) return Fail(std::string(missing_message));
  // ZUNO_ADMIN_URL is not consulted here, so an empty baseUrl means the built-in default.
  std::string url = cfg->BaseURL.empty() ? std::string(DefaultAdminURL) : cfg->BaseURL;
  return ClientSettings{{url, cfg->APIKey, ""}, seconds(10)};
}

}  // namespace

ClientSettings SyncServiceSettings(const fs::path& root, const Environment& env) {
  auto cfg = LoadConfig(root);
  // Saved settings need both key and site id; a file with a key but no site id yields the
  // environment's URL, key and site instead.
  if (cfg && !cfg->APIKey.empty() && !cfg->SiteID.empty()) return SavedSyncSettings(*cfg, env);
  return {{EnvironmentAdminURL(env), env("ZUNO_API_KEY"), env("ZUNO_SITE_ID")}, seconds(30)};
}

ClientSettings HeartbeatSettings(const fs::path& root, const Environment& env) {
  return KeyedSettings(root, env, seconds(10));
}

ClientSettings OrderUploadSettings(const fs::path& root, const Environment& env) {
  return KeyedSettings(root, env, seconds(30));
}

ClientSettings PrintStatusSettings(const fs::path& root, const Environment& env) {
  return KeyedSettings(root, env, seconds(15));
}

ClientSettings RegistrationSettings(const Environment& env) {
  // Registration carries neither key nor site id, only the URL and a 30-second timeout.
  return {{EnvironmentAdminURL(env), "", ""}, seconds(30)};
}

ClientSettings SavedSyncSettings(const KioskConfig& saved, const Environment& env) {
  return {{AdminURLChain(saved, env), saved.APIKey, saved.SiteID}, seconds(30)};
}

ClientSettings SavedHeartbeatSettings(const KioskConfig& saved, const Environment& env) {
  return {{AdminURLChain(saved, env), saved.APIKey, ""}, seconds(10)};
}

Result<ClientSettings> AdminLookupSettings(const fs::path& root) {
  return FileOnlySettings(root, "no API key configured for admin fallback");
}

Result<ClientSettings> DeregisterSettings(const fs::path& root) {
  return FileOnlySettings(root, "no config available to deregister");
}

}  // namespace zuno
