/*
 * Maps the data root to the resources paths and converts the kiosk configuration to and from JSON.
 * The predicates at the end load config.json on every call, so each answer reflects the file as it
 * is at that moment.
 */
#include "services/config/kiosk_config.h"

#include "platform/files.h"
#include "platform/json.h"

namespace zuno {

namespace fs = std::filesystem;

fs::path ResourcesDir(const fs::path& root) { return root / "resources"; }
fs::path ConfigPath(const fs::path& root) { return ResourcesDir(root) / "config.json"; }
fs::path ManifestPath(const fs::path& root) { return ResourcesDir(root) / "manifest.json"; }

std::string EncodeConfig(const KioskConfig& c) {
  OrderedJson j;
  j["apiKey"] = c.APIKey;
  j["siteId"] = c.SiteID;
  // Empty or zero optional fields are left out, so apiKey and siteId are the only keys always
  // written.
  if (!c.BaseURL.empty()) j["baseUrl"] = c.BaseURL;
  if (!c.KioskType.empty()) j["kioskType"] = c.KioskType;
  if (c.KioskNumber != 0) j["kioskNumber"] = c.KioskNumber;
  return ToJsonText(j, 2);
}

Result<KioskConfig> DecodeConfig(std::string_view text) {
  auto doc = ParseJson(text);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("config: expected an object, got " + DescribeJsonValue(*doc));
  KioskConfig c;
  JsonFields f(*doc, "config");
  f.String("apiKey", c.APIKey);
  f.String("siteId", c.SiteID);
  f.String("baseUrl", c.BaseURL);
  f.String("kioskType", c.KioskType);
  f.Int("kioskNumber", c.KioskNumber);
  if (f.error()) return std::unexpected(*f.error());
  return c;
}

Result<KioskConfig> LoadConfig(const fs::path& root) {
  auto text = ReadFile(ConfigPath(root));
  if (!text) return std::unexpected(text.error());
  return DecodeConfig(*text);
}

Status SaveConfig(const fs::path& root, const KioskConfig& config) {
  if (auto made = MakeDirs(ResourcesDir(root)); !made) return made;
  // Mode 0600 leaves the file, which holds the API key, readable and writable by its owner only.
  return WriteFileAtomic(ConfigPath(root), EncodeConfig(config), 0600);
}

bool IsConfigured(const fs::path& root) {
  auto cfg = LoadConfig(root);
  // A missing or unreadable file counts as not configured, as does an empty key or site id.
  return cfg && !cfg->APIKey.empty() && !cfg->SiteID.empty();
}

bool HasManifest(const fs::path& root) {
  std::error_code ec;
  // An error from exists reads as no manifest.
  return fs::exists(ManifestPath(root), ec);
}

// Registration is needed until both key and site id are saved and a manifest exists, so a kiosk
// whose sync never installed a manifest still needs registering.
bool NeedsRegistration(const fs::path& root) { return !IsConfigured(root) || !HasManifest(root); }

int ConfiguredKioskNumber(const fs::path& root) {
  auto cfg = LoadConfig(root);
  return cfg ? cfg->KioskNumber : 0;
}

}  // namespace zuno
