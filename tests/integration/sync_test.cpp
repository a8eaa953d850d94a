// Catalogue sync, staging and swap, and the order-kiosk refresh, against the
// ZunoAdmin stand-in serving a catalogue directory.

#include "services/catalogue/sync_service.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "admin_standin.h"
#include "support/bytes.h"
#include "support/fake_admin.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// The sync service sees no local network interfaces.
InterfaceLister NoInterfaces() {
  return [] { return Result<std::vector<InterfaceAddress>>(std::vector<InterfaceAddress>{}); };
}

class SyncTest : public testing::Test {
 protected:
  SyncTest() : standin({.catalogue = catalogue.path(), .site_id = "site-1", .api_key = "key"}) {
    catalogue.Write("manifest.json", R"({"id":"00000000-0000-0000-0000-000000000001","name":"Shop",
      "orderKiosks":[{"kioskNumber":2,"address":"http://192.168.1.30:8080"}]})");
    standin.Start();
  }
  // A fresh service on each call; all state carries over through files under the kiosk directory.
  SyncService Service(std::string key = "key") const {
    return SyncService(kiosk.path(), ClientSettings{{standin.url(), key, "site-1"}, std::chrono::seconds(5)},
                       NoInterfaces());
  }
  fs::path Live(const std::string& rel) const { return kiosk.path() / "resources" / rel; }
  Result<SyncState> State() const { return LoadSyncState(kiosk.path()); }

  test::TempDir catalogue, kiosk;
  standin::AdminStandin standin;
};

TEST_F(SyncTest, FirstSyncInstallsTheCatalogue) {
  catalogue.Write("images/products/mug.png", "mug");
  catalogue.Write("images/headers/top.png", "top");
  catalogue.Write("videos/welcome.mp4", "video");
  catalogue.Write("docs/readme.pdf", "never live");
  // A leftover staging file and an image the catalogue no longer lists; both must be gone after
  // the sync.
  kiosk.Write("resources/.staging/leftover.png", "from an interrupted sync");
  kiosk.Write("resources/images/old.png", "previous catalogue");

  SyncResult r = Service().Sync();
  ASSERT_FALSE(r.Error) << r.Error->message;
  EXPECT_TRUE(r.Success);
  // The docs file is among the four counted, downloaded and hashed assets, but it is not placed in
  // the live tree.
  EXPECT_EQ(r.AssetsTotal, 4);
  EXPECT_EQ(r.AssetsUpdated, 4);
  EXPECT_TRUE(r.AssetsFailed.empty());
  EXPECT_EQ(test::ReadAll(Live("images/products/mug.png")), "mug");
  EXPECT_EQ(test::ReadAll(Live("videos/welcome.mp4")), "video");
  EXPECT_FALSE(fs::exists(Live("docs/readme.pdf")));
  EXPECT_FALSE(fs::exists(Live("images/old.png")));  // files the manifest no longer lists go
  // An images/backgrounds directory exists afterwards even though the catalogue has no
  // backgrounds.
  EXPECT_TRUE(fs::is_directory(Live("images/backgrounds")));
  EXPECT_FALSE(fs::exists(Live(".staging")));
  EXPECT_FALSE(fs::exists(Live(".backup")));
  auto manifest = GetManifest(kiosk.path());
  ASSERT_TRUE(manifest);
  // The saved manifest drops the asset list, which lives only in the sync state's hashes.
  EXPECT_TRUE(manifest->Assets.empty());
  EXPECT_EQ(test::ReadAll(Live("manifest.json")).find("\"assets\""), std::string::npos);
  EXPECT_EQ(State()->Version, standin.Manifest()["version"]);
  EXPECT_EQ(State()->AssetHashes.size(), 4u);

  // The version has not moved: nothing is fetched or written.
  auto written = fs::last_write_time(Live("sync-state.json"));
  SyncResult again = Service().Sync();
  EXPECT_TRUE(again.Success);
  EXPECT_TRUE(again.ManifestOK);
  EXPECT_EQ(again.AssetsTotal, 0);
  // An unchanged version leaves the state file's write time untouched.
  EXPECT_EQ(fs::last_write_time(Live("sync-state.json")), written);
}

TEST_F(SyncTest, OnlyChangedAssetsAreDownloaded) {
  catalogue.Write("images/products/a.png", "a1");
  catalogue.Write("images/products/b.png", "b1");
  ASSERT_TRUE(Service().Sync().Success);
  struct stat before;
  ASSERT_EQ(::stat(Live("images/products/b.png").c_str(), &before), 0);

  catalogue.Write("images/products/a.png", "a2");  // changed
  catalogue.Write("images/products/c.png", "c1");  // new
  SyncResult r = Service().Sync();
  ASSERT_TRUE(r.Success);
  EXPECT_EQ(r.AssetsTotal, 3);
  EXPECT_EQ(r.AssetsUpdated, 2);
  EXPECT_EQ(test::ReadAll(Live("images/products/a.png")), "a2");
  struct stat after;
  ASSERT_EQ(::stat(Live("images/products/b.png").c_str(), &after), 0);
  // Same inode: the unchanged file was hard-linked from live into staging, not downloaded or
  // copied again.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the unchanged file was linked, not copied";
  int downloads = 0;
  for (const auto& s : standin.Requests()) downloads += s.path.starts_with("/files/");
  EXPECT_EQ(downloads, 4);  // two in the first sync, two in the second
}

TEST_F(SyncTest, FailedDownloadKeepsTheLiveCopyAndIsFetchedNextTime) {
  catalogue.Write("images/products/a.png", "a1");
  catalogue.Write("images/products/b.png", "b1");
  ASSERT_TRUE(Service().Sync().Success);
  auto first = *State();

  catalogue.Write("images/products/a.png", "a2");
  catalogue.Write("images/products/new.png", "n1");
  // a.png fails with a 500 and new.png has its connection cut mid-body.
  standin.SetFault("/files/images/products/a.png", {.status = 500});
  standin.SetFault("/files/images/products/new.png", {.drop = true});  // cut mid-body
  SyncResult r = Service().Sync();
  // Failed assets do not fail the sync: Success stays true and AssetsFailed lists them in manifest
  // order.
  ASSERT_TRUE(r.Success);
  EXPECT_EQ(r.AssetsUpdated, 0);
  EXPECT_THAT(r.AssetsFailed, ElementsAre("images/products/a.png", "images/products/new.png"));
  EXPECT_EQ(test::ReadAll(Live("images/products/a.png")), "a1");  // the live copy stays
  EXPECT_FALSE(fs::exists(Live("images/products/new.png")));       // no partial file
  auto state = *State();
  EXPECT_EQ(state.AssetHashes["images/products/a.png"], first.AssetHashes["images/products/a.png"]);
  EXPECT_EQ(state.AssetHashes.count("images/products/new.png"), 0u);
  // Because the version is not recorded, the next sync compares hashes again and fetches only the
  // two still missing.
  EXPECT_EQ(state.Version, first.Version) << "not every asset arrived";

  standin.ClearFaults();
  SyncResult next = Service().Sync();
  ASSERT_TRUE(next.Success);
  EXPECT_EQ(next.AssetsUpdated, 2);  // only what is still missing
  EXPECT_EQ(test::ReadAll(Live("images/products/a.png")), "a2");
  EXPECT_EQ(State()->Version, standin.Manifest()["version"]);
}

TEST_F(SyncTest, ErrorsOfTheCalls) {
  catalogue.Write("images/products/a.png", "a1");
  SyncResult unauthorized = Service("wrong").Sync();
  ASSERT_TRUE(unauthorized.Error);
  EXPECT_EQ(unauthorized.Error->message, "failed to check for updates: version check failed with status 401");
  EXPECT_FALSE(unauthorized.ManifestOK);

  // An invalid key fails at the version check with 401; with a valid key, the next step, the
  // manifest fetch, is made to fail with 500.
  standin.SetFault("/api/kiosk/manifest/site-1", {.status = 500});
  SyncResult no_manifest = Service().Sync();
  ASSERT_TRUE(no_manifest.Error);
  EXPECT_EQ(no_manifest.Error->message, "failed to fetch manifest: manifest fetch failed with status 500");
  EXPECT_FALSE(no_manifest.ManifestOK);

  // The manifest failure is still scripted here, yet the error is about the state file, so the
  // state is loaded before the manifest is fetched.
  kiosk.Write("resources/sync-state.json", "{not json");
  SyncResult broken = Service().Sync();
  ASSERT_TRUE(broken.Error);
  EXPECT_THAT(broken.Error->message, testing::StartsWith("failed to load sync state: "));
}

TEST_F(SyncTest, FailedSwapOfVideosRollsBackBothTrees) {
  catalogue.Write("images/products/a.png", "a1");
  catalogue.Write("videos/v.mp4", "v1");
  ASSERT_TRUE(Service().Sync().Success);
  std::string manifest_before = test::ReadAll(Live("manifest.json"));

  catalogue.Write("images/products/a.png", "a2");
  catalogue.Write("videos/v.mp4", "v2");
  SyncService service = Service();
  // Only the move of staging/videos fails; every other rename goes through RenamePath, so images
  // may already have moved when the failure hits.
  service.set_renamer([](const fs::path& from, const fs::path& to) {
    if (from.parent_path().filename() == ".staging" && from.filename() == "videos") {
      return std::make_error_code(std::errc::io_error);
    }
    return RenamePath(from, to);
  });
  SyncResult r = service.Sync();
  ASSERT_TRUE(r.Error);
  EXPECT_THAT(r.Error->message, testing::StartsWith("failed to swap staging to live: failed to move staging videos to live: "));
  // Images, videos and the manifest all hold their previous contents, so the partial swap was
  // rolled back.
  EXPECT_EQ(test::ReadAll(Live("images/products/a.png")), "a1");
  EXPECT_EQ(test::ReadAll(Live("videos/v.mp4")), "v1");
  EXPECT_EQ(test::ReadAll(Live("manifest.json")), manifest_before);
}

// Manifests the stand-in would not produce, from the scripted fake.
TEST(SyncPathsTest, AssetPathsStayInsideStaging) {
  test::TempDir kiosk;
  test::FakeAdmin admin;
  admin.On("GET", "/api/kiosk/manifest/s/version", test::ScriptedAnswer{200, R"({"version":"v1"})"});
  admin.On("GET", "/api/kiosk/manifest/s", test::ScriptedAnswer{200, R"({"version":"v1","assets":[
      {"path":"../x.png","hash":"1","downloadUrl":")" + admin.url() + R"(/x"},
      {"path":"/images/products/p.png","hash":"2","downloadUrl":")" + admin.url() + R"(/p"}]})"});
  admin.On("GET", "/x", test::ScriptedAnswer{200, "escaped"});
  admin.On("GET", "/p", test::ScriptedAnswer{200, "product"});
  SyncService service(kiosk.path(), ClientSettings{{admin.url(), "k", "s"}, std::chrono::seconds(5)}, NoInterfaces());
  SyncResult r = service.Sync();
  ASSERT_TRUE(r.Success);
  // The ".." asset is refused before download and listed as failed; the sync still succeeds.
  EXPECT_THAT(r.AssetsFailed, ElementsAre("../x.png"));
  EXPECT_FALSE(fs::exists(kiosk.path() / "x.png"));
  // The leading slash is taken as relative to resources, not to the filesystem root.
  EXPECT_EQ(test::ReadAll(kiosk.path() / "resources/images/products/p.png"), "product");
  for (const auto& req : admin.Requests()) EXPECT_NE(req.path, "/x") << "the refused asset is not fetched";
}

TEST_F(SyncTest, OrderKioskRefreshWritesOnlyWhenTheListDiffers) {
  ASSERT_TRUE(Service().Sync().Success);
  auto written = fs::last_write_time(Live("manifest.json"));
  // The refreshed list equals the installed one, so the manifest is not rewritten.
  ASSERT_TRUE(Service().SyncOrderKiosks());
  EXPECT_EQ(fs::last_write_time(Live("manifest.json")), written);

  std::string version = GetManifest(kiosk.path())->Version;
  // The catalogue keeps the installed version, so only the kiosk's address differs.
  catalogue.Write("manifest.json", R"({"id":"00000000-0000-0000-0000-000000000001","name":"Shop","version":")" +
                                       version + R"(","orderKiosks":[{"kioskNumber":2,"address":"http://192.168.1.31:8080"}]})");
  ASSERT_TRUE(Service().SyncOrderKiosks());
  auto m = GetManifest(kiosk.path());
  ASSERT_EQ(m->OrderKiosks.size(), 1u);
  EXPECT_EQ(m->OrderKiosks[0].Address, "http://192.168.1.31:8080");
  // Only the kiosk list is replaced; the version and name stay as installed.
  EXPECT_EQ(m->Version, version);
  EXPECT_EQ(m->Name, "Shop");
}

TEST_F(SyncTest, SyncRoutes) {
  App app;
  app.root = kiosk.path();
  test::KioskServer server(std::move(app));
  auto client = server.client();
  // Before a sync service is stored, both routes refuse with 503.
  EXPECT_EQ(client.Post("/api/sync")->status, 503);
  EXPECT_EQ(client.Get("/api/sync/status")->body, R"({"error":"Sync service not configured"})");

  server.app().services->sync.store(std::make_shared<SyncService>(Service()));
  EXPECT_EQ(client.Get("/api/sync/status")->body,
            R"({"assetCount":0,"lastResult":"","lastSyncTime":"0001-01-01T00:00:00Z","version":""})");
  catalogue.Write("images/products/a.png", "a1");
  auto res = client.Post("/api/sync");
  EXPECT_EQ(res->status, 200);
  // An empty failure list is serialised as null, and keys come out in alphabetical order.
  EXPECT_EQ(res->body, R"({"assetsFailed":null,"assetsTotal":1,"assetsUpdated":1,"manifestOk":true,"success":true})");
  EXPECT_EQ(Json::parse(client.Get("/api/sync/status")->body)["assetCount"], 1);

  standin.SetFault("/api/kiosk/manifest/site-1/version", {.status = 401});
  auto failed = client.Post("/api/sync");
  // A failing sync answers 500 with the error message added to the same result fields.
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, R"({"assetsFailed":null,"assetsTotal":0,"assetsUpdated":0,)"
                          R"("error":"failed to check for updates: version check failed with status 401",)"
                          R"("manifestOk":false,"success":false})");
}

}  // namespace
}  // namespace zuno
