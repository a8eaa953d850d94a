/*
 * Tests how each service's client settings are built from resources/config.json and the
 * environment, read through an injected lookup. Keyed clients take key and URL from the file when
 * it has a key. The sync additionally needs a site ID and otherwise takes everything from the
 * environment. URLs fall back from the file's baseUrl to ZUNO_ADMIN_URL to DefaultAdminURL.
 * Timeouts differ per service: 30 s for sync, upload and registration, 10 s for heartbeat, admin
 * lookup and deregister, 15 s for print status.
 */
#include "services/config/settings.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/build_info.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using std::chrono::seconds;

// Unknown names return an empty string, so an unset variable and an empty one look the same to the
// code under test.
Environment FakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) {
    auto it = vars.find(std::string(name));
    return it == vars.end() ? std::string() : it->second;
  };
}

const std::map<std::string, std::string> kFullEnv = {
    {"ZUNO_ADMIN_URL", "http://env-admin"}, {"ZUNO_API_KEY", "env-key"}, {"ZUNO_SITE_ID", "env-site"}};

void ExpectSettings(const ClientSettings& got, const std::string& url, const std::string& key,
                    const std::string& site, seconds timeout) {
  EXPECT_EQ(got.config.BaseURL, url);
  EXPECT_EQ(got.config.APIKey, key);
  EXPECT_EQ(got.config.SiteID, site);
  EXPECT_EQ(got.timeout, timeout);
}

// The value must be exactly "true": case changes, surrounding spaces, "1" and "yes" are all
// refused.
TEST(Settings, OnlyTheExactValueTrueAsksForTheStartupSync) {
  EXPECT_TRUE(StartupSyncRequested(FakeEnv({{"ZUNO_SYNC_ON_STARTUP", "true"}})));
  for (const char* value : {"", "TRUE", "True", "1", " true", "true ", "yes"}) {
    EXPECT_FALSE(StartupSyncRequested(FakeEnv({{"ZUNO_SYNC_ON_STARTUP", value}}))) << value;
  }
}

// With no config file the key comes from the environment. Only the sync gets the site ID, and
// registration gets neither key nor site.
TEST(Settings, WithoutConfigEverythingComesFromTheEnvironment) {
  test::TempDir dir;
  auto env = FakeEnv(kFullEnv);
  ExpectSettings(SyncServiceSettings(dir.path(), env), "http://env-admin", "env-key", "env-site", seconds(30));
  ExpectSettings(HeartbeatSettings(dir.path(), env), "http://env-admin", "env-key", "", seconds(10));
  ExpectSettings(OrderUploadSettings(dir.path(), env), "http://env-admin", "env-key", "", seconds(30));
  ExpectSettings(PrintStatusSettings(dir.path(), env), "http://env-admin", "env-key", "", seconds(15));
  ExpectSettings(RegistrationSettings(env), "http://env-admin", "", "", seconds(30));
}

// An empty ZUNO_ADMIN_URL falls through to DefaultAdminURL for both the sync and registration.
TEST(Settings, EmptyAdminUrlVariableCountsAsUnset) {
  test::TempDir dir;
  auto env = FakeEnv({{"ZUNO_ADMIN_URL", ""}});
  ExpectSettings(SyncServiceSettings(dir.path(), env), std::string(DefaultAdminURL), "", "", seconds(30));
  EXPECT_EQ(RegistrationSettings(env).config.BaseURL, DefaultAdminURL);
}

// The file has a key but no siteId. Heartbeat, upload and print status use the file's key and URL,
// while the sync takes key, site and URL from the environment.
TEST(Settings, KeyWithoutSiteServesKeyedClientsButNotTheSync) {
  test::TempDir dir;
  dir.Write("resources/config.json", R"({"apiKey":"cfg-key","baseUrl":"http://cfg-admin"})");
  auto env = FakeEnv(kFullEnv);
  ExpectSettings(HeartbeatSettings(dir.path(), env), "http://cfg-admin", "cfg-key", "", seconds(10));
  ExpectSettings(OrderUploadSettings(dir.path(), env), "http://cfg-admin", "cfg-key", "", seconds(30));
  ExpectSettings(PrintStatusSettings(dir.path(), env), "http://cfg-admin", "cfg-key", "", seconds(15));
  // The sync ignores the configured URL while it falls back.
  ExpectSettings(SyncServiceSettings(dir.path(), env), "http://env-admin", "env-key", "env-site", seconds(30));
}

// Without baseUrl in the file the sync uses ZUNO_ADMIN_URL, then DefaultAdminURL when that is
// unset; a baseUrl in the file beats the environment.
TEST(Settings, FullConfigUsesTheUrlChain) {
  test::TempDir dir;
  dir.Write("resources/config.json", R"({"apiKey":"cfg-key","siteId":"cfg-site"})");
  ExpectSettings(SyncServiceSettings(dir.path(), FakeEnv(kFullEnv)), "http://env-admin", "cfg-key",
                 "cfg-site", seconds(30));
  ExpectSettings(SyncServiceSettings(dir.path(), FakeEnv({})), std::string(DefaultAdminURL),
                 "cfg-key", "cfg-site", seconds(30));
  dir.Write("resources/config.json",
            R"({"apiKey":"cfg-key","siteId":"cfg-site","baseUrl":"http://cfg-admin"})");
  ExpectSettings(SyncServiceSettings(dir.path(), FakeEnv(kFullEnv)), "http://cfg-admin", "cfg-key",
                 "cfg-site", seconds(30));
}

TEST(Settings, SavedConfigRebuildsSyncAndHeartbeat) {
  // Settings rebuilt from a saved config keep its key and site but still take the URL from the
  // environment.
  KioskConfig saved{"k", "s", "", "order", 1};
  auto env = FakeEnv(kFullEnv);
  ExpectSettings(SavedSyncSettings(saved, env), "http://env-admin", "k", "s", seconds(30));
  ExpectSettings(SavedHeartbeatSettings(saved, env), "http://env-admin", "k", "", seconds(10));
}

// Admin lookup and deregister take no environment at all. Without a file both fail with their own
// messages. A key alone is enough, with baseUrl used when present and DefaultAdminURL otherwise.
TEST(Settings, AdminFallbackAndDeregisterReadOnlyTheFile) {
  test::TempDir dir;
  auto lookup = AdminLookupSettings(dir.path());
  ASSERT_FALSE(lookup);
  EXPECT_EQ(lookup.error().message, "no API key configured for admin fallback");
  EXPECT_EQ(DeregisterSettings(dir.path()).error().message, "no config available to deregister");

  dir.Write("resources/config.json", R"({"apiKey":"k"})");
  ExpectSettings(*AdminLookupSettings(dir.path()), std::string(DefaultAdminURL), "k", "", seconds(10));
  dir.Write("resources/config.json", R"({"apiKey":"k","baseUrl":"http://cfg-admin"})");
  ExpectSettings(*DeregisterSettings(dir.path()), "http://cfg-admin", "k", "", seconds(10));
}

}  // namespace
}  // namespace zuno
