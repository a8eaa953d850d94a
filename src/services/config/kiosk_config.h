#pragma once
// The kiosk's identity and credentials, kept in resources/config.json, and the
// files that tell whether the kiosk still needs registering.

#include <filesystem>
#include <string>

#include "platform/error.h"

namespace zuno {

struct KioskConfig {
  std::string APIKey;
  std::string SiteID;
  std::string BaseURL;    // written only when not empty
  std::string KioskType;  // "order" or "print"; written only when not empty
  int KioskNumber = 0;    // 0 means none; written only when not 0
};

// Every path below is relative to the data root (the working directory).
std::filesystem::path ResourcesDir(const std::filesystem::path& root);
std::filesystem::path ConfigPath(const std::filesystem::path& root);
std::filesystem::path ManifestPath(const std::filesystem::path& root);

// A missing, unreadable or malformed file is an error; there is no default.
Result<KioskConfig> LoadConfig(const std::filesystem::path& root);
// Creates resources if needed and replaces the file atomically, mode 0600.
Status SaveConfig(const std::filesystem::path& root, const KioskConfig& config);

std::string EncodeConfig(const KioskConfig& config);
Result<KioskConfig> DecodeConfig(std::string_view text);

bool IsConfigured(const std::filesystem::path& root);
bool HasManifest(const std::filesystem::path& root);
bool NeedsRegistration(const std::filesystem::path& root);

// The configured kiosk number, or 0 when there is no readable configuration.
int ConfiguredKioskNumber(const std::filesystem::path& root);

}  // namespace zuno
