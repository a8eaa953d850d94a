/*
 * Checks the kiosk config kept at resources/config.json under a base directory. SaveConfig writes
 * keys in a fixed order with mode 0600, and LoadConfig reads the file strictly. IsConfigured,
 * HasManifest and NeedsRegistration derive registration state from that file and
 * resources/manifest.json.
 */
#include "services/config/kiosk_config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

TEST(KioskConfig, SaveWritesFieldOrderAndOmitsEmptyOptionalKeys) {
  test::TempDir dir;
  // Fields in order are api key, site id, base URL, kiosk type and kiosk number; empty strings and
  // a zero number are left out of the file.
  ASSERT_TRUE(SaveConfig(dir.path(), {"key", "site", "", "", 0}));
  // Keys are written with a two-space indent in the order apiKey, siteId, baseUrl, kioskType,
  // kioskNumber.
  EXPECT_EQ(*ReadFile(ConfigPath(dir.path())), "{\n  \"apiKey\": \"key\",\n  \"siteId\": \"site\"\n}");

  ASSERT_TRUE(SaveConfig(dir.path(), {"key", "site", "https://a.example", "print", 3}));
  EXPECT_EQ(*ReadFile(ConfigPath(dir.path())),
            "{\n  \"apiKey\": \"key\",\n  \"siteId\": \"site\",\n  \"baseUrl\": "
            "\"https://a.example\",\n  \"kioskType\": \"print\",\n  \"kioskNumber\": 3\n}");
  struct stat st {};
  ASSERT_EQ(::stat(ConfigPath(dir.path()).c_str(), &st), 0);
  // The saved file must be readable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto loaded = LoadConfig(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->BaseURL, "https://a.example");
  EXPECT_EQ(loaded->KioskType, "print");
  EXPECT_EQ(loaded->KioskNumber, 3);
}

TEST(KioskConfig, LoadIgnoresUnknownKeysAndRefusesWrongShapes) {
  test::TempDir dir;
  // Unknown keys are ignored, and a missing kioskNumber loads as 0.
  dir.Write("resources/config.json", R"({"apiKey":"k","siteId":"s","extra":{"a":1}})");
  auto cfg = LoadConfig(dir.path());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->KioskNumber, 0);

  // Empty text, a non-object, invalid JSON, a number for apiKey, and a string or fraction for
  // kioskNumber all fail to load.
  for (const char* bad : {"", "[]", "not json", R"({"apiKey":1})", R"({"kioskNumber":"2"})",
                          R"({"kioskNumber":2.5})"}) {
    dir.Write("resources/config.json", bad);
    EXPECT_FALSE(LoadConfig(dir.path())) << bad;
  }
}

TEST(KioskConfig, RegistrationStateFollowsConfigAndManifest) {
  struct Case {
    const char* config;  // nullptr: no file
    bool manifest;
    bool configured, needs_registration;
  } cases[] = {
      {nullptr, false, false, true},
      {nullptr, true, false, true},
      {R"({"apiKey":"k"})", true, false, true},
      {R"({"apiKey":"k","siteId":"s"})", false, true, true},
      {R"({"apiKey":"k","siteId":"s"})", true, true, false},
      {"{broken", true, false, true},
  };
  // Configured needs both apiKey and siteId in a readable config. Registration is needed unless
  // the kiosk is configured and a manifest exists, and only the manifest's presence is checked.
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.config) dir.Write("resources/config.json", c.config);
    if (c.manifest) dir.Write("resources/manifest.json", "anything");
    EXPECT_EQ(IsConfigured(dir.path()), c.configured) << (c.config ? c.config : "none");
    EXPECT_EQ(HasManifest(dir.path()), c.manifest);
    EXPECT_EQ(NeedsRegistration(dir.path()), c.needs_registration);
  }
}

TEST(KioskConfig, KioskNumberCountsAsZeroWithoutAReadableConfig) {
  test::TempDir dir;
  // A missing config counts as kiosk number 0, not an error, and a config holding only kioskNumber
  // still yields it.
  EXPECT_EQ(ConfiguredKioskNumber(dir.path()), 0);
  dir.Write("resources/config.json", R"({"kioskNumber":4})");
  EXPECT_EQ(ConfiguredKioskNumber(dir.path()), 4);
}

}  // namespace
}  // namespace zuno
