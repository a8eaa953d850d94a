// The engine as a client sees it: health, the web client, the 404 rules and
// the manifest endpoint.

#include <regex>

#include <gtest/gtest.h>

#include "engine.h"
#include "platform/build_info.h"
#include "platform/files.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// Each test gets a fresh temporary data root; dir_ is declared before server_, so it is already
// built when server_'s initializer calls MakeApp.
class EngineTest : public ::testing::Test {
 protected:
  // Only root is changed from the App defaults, pointing the engine's files at the temporary
  // directory.
  App MakeApp() {
    App app;
    app.root = dir_.path();
    return app;
  }
  test::TempDir dir_;
  test::KioskServer server_{MakeApp()};
};

TEST_F(EngineTest, HealthAnswersOkWithTheVersionBeforeRegistration) {
  // Nothing has been written to the data root, so health must answer without any configuration or
  // registration.
  auto res = server_.client().Get("/api/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  // The body is compared byte for byte, so key order and the absence of spaces are part of what is
  // checked.
  EXPECT_EQ(res->body, R"({"status":"ok","version":")" + std::string(Version) + R"("})");
}

TEST_F(EngineTest, ClientRoutesAndFoldersGetTheIndexPage) {
  auto index = server_.client().Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html");
  EXPECT_NE(index->body.find("<div id=\"root\">"), std::string::npos);
  // Each path must give back exactly the bytes of "/": client routes, a folder with and without a
  // trailing slash, a missing file and a path with ".." all fall back to the index page.
  for (const char* path : {"/order", "/setup/network", "/assets", "/assets/", "/nothing.png",
                           "/assets/../index.html"}) {
    auto res = server_.client().Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html") << path;
    EXPECT_EQ(res->body, index->body) << path;
  }
  // Any method reaches the client outside the API.
  auto post = server_.client().Post("/order", "", "text/plain");
  // A POST to a client route also gets 200, so the fallback does not look at the method.
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
}

TEST_F(EngineTest, ClientFilesCarryTheirContentTypes) {
  auto index = server_.client().Get("/");
  std::smatch css, js;
  // The asset paths are taken from the served index page, so the test follows whatever file names
  // the built client carries.
  ASSERT_TRUE(std::regex_search(index->body, css, std::regex(R"(/assets/[^"]+\.css)")));
  ASSERT_TRUE(std::regex_search(index->body, js, std::regex(R"(/assets/[^"]+\.js)")));
  auto style = server_.client().Get(css.str());
  EXPECT_EQ(style->get_header_value("Content-Type"), "text/css");
  auto script = server_.client().Get(js.str());
  EXPECT_EQ(script->get_header_value("Content-Type"), "application/javascript");
  auto icon = server_.client().Get("/favicon.ico");
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "text/plain");
  // Building the expected string with an explicit length keeps its NUL bytes, which a plain C
  // string would cut short.
  EXPECT_EQ(icon->body.substr(0, 4), std::string("\0\0\1\0", 4));
}

// The cases cover paths that only start like /api or /resources, a bare /images, and real API
// paths with another method; each must get the same plain-text 404.
TEST_F(EngineTest, UnknownApiPathsAndOtherMethodsAnswerPlain404) {
  struct Case {
    const char* method;
    const char* path;
  } cases[] = {{"GET", "/api/nothing-here"}, {"GET", "/apix"},       {"GET", "/api"},
               {"GET", "/resourcesx"},       {"GET", "/images"},     {"POST", "/api/health"},
               {"DELETE", "/api/manifest"},  {"PUT", "/api/health"}};
  auto c = server_.client();
  for (const auto& k : cases) {
    httplib::Request req;
    req.method = k.method;
    req.path = k.path;
    auto res = c.send(req);
    ASSERT_TRUE(res) << k.method << " " << k.path;
    EXPECT_EQ(res->status, 404) << k.method << " " << k.path;
    EXPECT_EQ(res->body, "404 page not found");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
  }
}

TEST_F(EngineTest, OversizedBodiesAreRefusedBeforeDecoding) {
  // One byte over kMaxRequestBody; POST /api/health is a 404 in the test above, so a 413 here
  // shows the size check runs before routing.
  std::string big(kMaxRequestBody + 1, 'x');
  auto res = server_.client().Post("/api/health", big, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
}

TEST_F(EngineTest, ManifestBeforeTheFirstSyncIs500) {
  // The fresh root holds no manifest file yet.
  auto res = server_.client().Get("/api/manifest");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, R"({"error":"Failed to read manifest file"})");
}

TEST_F(EngineTest, ManifestIsAnsweredWithAbsoluteImagePathsAndTheFileIsUntouched) {
  // The stored file is pretty-printed, gives the category a price and leaves thumbnailImage out of
  // the product.
  const std::string stored = R"({
  "id": "11111111-1111-4111-8111-111111111111",
  "name": "Demo",
  "receiptLogo": "images/logo.png",
  "categories": [{"id": "22222222-2222-4222-8222-222222222222", "name": "Mugs", "price": 0}],
  "products": [{"id": "33333333-3333-4333-8333-333333333333",
                "categoryId": "22222222-2222-4222-8222-222222222222",
                "productImage": "images/products/p.png",
                "configureRegion": {"x": 1, "y": 2, "width": 3, "height": 4}}],
  "orderKiosks": [{"kioskNumber": 1, "address": "http://10.0.0.5:8080"}]
})";
  dir_.Write("resources/manifest.json", stored);
  auto res = server_.client().Get("/api/manifest");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The answer is compact JSON in stored key order: the category price is dropped, thumbnailImage
  // appears as "", productImage gains a leading "/" while receiptLogo stays relative.
  EXPECT_EQ(res->body,
            R"({"id":"11111111-1111-4111-8111-111111111111","name":"Demo","receiptLogo":"images/logo.png",)"
            R"("categories":[{"id":"22222222-2222-4222-8222-222222222222","name":"Mugs"}],)"
            R"("products":[{"id":"33333333-3333-4333-8333-333333333333",)"
            R"("categoryId":"22222222-2222-4222-8222-222222222222","thumbnailImage":"",)"
            R"("productImage":"/images/products/p.png","configureRegion":{"x":1,"y":2,"width":3,"height":4}}],)"
            R"("orderKiosks":[{"kioskNumber":1,"address":"http://10.0.0.5:8080"}]})");
  // The rewriting applies only to the answer; the file on disk must still match byte for byte.
  EXPECT_EQ(*ReadFile(dir_.path() / "resources/manifest.json"), stored);
}

TEST_F(EngineTest, ManifestThatDoesNotDecodeIs500) {
  // A fractional configureRegion.x makes decoding fail, and the handler reports that with the same
  // 500 as a missing file.
  dir_.Write("resources/manifest.json", R"({"products":[{"configureRegion":{"x":10.5}}]})");
  auto res = server_.client().Get("/api/manifest");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, R"({"error":"Failed to read manifest file"})");
}

}  // namespace
}  // namespace zuno
