// Catalogue files under /resources and /images: the refusals, content types,
// conditional and range requests.

#include <gtest/gtest.h>

#include "platform/file_responder.h"
#include "support/kiosk_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// The fixture builds one tree: a video, a product image, a file whose name begins with "..", the
// kiosk's config and database under resources, and a config.json outside resources.
class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    video_.resize(100000);
    // Byte i is the low eight bits of i*7, so a range taken from the wrong offset shows up as
    // wrong bytes.
    for (std::size_t i = 0; i < video_.size(); ++i) video_[i] = static_cast<char>(i * 7);
    dir_.Write("resources/videos/welcome.mp4", video_);
    dir_.Write("resources/images/products/mug.png", "\x89PNG\r\n\x1a\nmug");
    dir_.Write("resources/images/..hidden.png", "hidden");
    dir_.Write("resources/config.json", R"({"apiKey":"secret","siteId":"s"})");
    dir_.Write("resources/orders.db", "orders");
    dir_.Write("config.json", "outside");
  }
  App MakeApp() {
    App app;
    app.root = dir_.path();
    return app;
  }
  test::TempDir dir_;
  std::string video_;
  // Members are built before the constructor body runs, so the server starts before the files
  // exist; the tests rely on files being looked up per request.
  test::KioskServer server_{MakeApp()};
};

TEST_F(ResourcesTest, BothRoutesServeTheSameCatalogueFile) {
  // /images maps onto resources/images, and a doubled slash or "." segment after the prefix still
  // resolves to the same file.
  for (const char* path : {"/images/products/mug.png", "/resources/images/products/mug.png",
                           "/images//products/./mug.png"}) {
    auto res = server_.client().Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body, "\x89PNG\r\n\x1a\nmug") << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_TRUE(res->has_header("Last-Modified"));
  }
}

// Escapes from the images root through "..", including the percent-encoded form and names starting
// with "..", give 403. The kiosk's own files under resources give 404, even when reached through
// images/.., and so does a doubled slash after the prefix. Every refusal has an empty body.
TEST_F(ResourcesTest, PathsLeavingTheRootAre403AndTheKiosksOwnFiles404) {
  struct Case {
    const char* path;
    int status;
  } cases[] = {
      {"/images/../config.json", 403},
      {"/images/a/../../config.json", 403},
      {"/images/..hidden.png", 403},
      {"/images/%2e%2e/config.json", 403},
      {"/resources/../config.json", 403},
      {"/resources/config.json", 404},
      {"/resources/orders.db", 404},
      {"/resources/images/../config.json", 404},
      {"/resources/", 404},
      {"/images/products/missing.png", 404},
      {"/images/products/", 404},
      {"/images//etc/passwd", 404},
      {"/images//", 404},
      {"/images//products/../../config.json", 404},
      {"/resources//images/products/mug.png", 404},
      {"/images/", 404},
  };
  for (const auto& c : cases) {
    auto res = server_.client().Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->body, "") << c.path;
  }
}

TEST_F(ResourcesTest, WelcomeVideoIsServedWholeAndByRanges) {
  auto whole = server_.client().Get("/resources/videos/welcome.mp4");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
  EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(whole->body, video_);

  struct Case {
    const char* range;
    int status;
    std::size_t first, length;
    const char* content_range;
  } cases[] = {
      {"bytes=0-99", 206, 0, 100, "bytes 0-99/100000"},
      {"bytes=99990-", 206, 99990, 10, "bytes 99990-99999/100000"},
      {"bytes=-5", 206, 99995, 5, "bytes 99995-99999/100000"},
      {"bytes=50000-999999", 206, 50000, 50000, "bytes 50000-99999/100000"},
      {"bytes=100000-", 416, 0, 0, "bytes */100000"},
      {"bytes=0-1,5-6", 200, 0, 100000, ""},
      {"items=0-1", 416, 0, 0, ""},
  };
  for (const auto& c : cases) {
    auto res = server_.client().Get("/resources/videos/welcome.mp4", {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range) << c.range;
    if (c.status != 416) {
      EXPECT_EQ(res->body, video_.substr(c.first, c.length)) << c.range;
    }
  }
}

TEST_F(ResourcesTest, ConditionalRequests) {
  auto first = server_.client().Get("/images/products/mug.png");
  std::string modified = first->get_header_value("Last-Modified");
  // t is filled by ParseHttpDate; the later requests use a time one minute before the file's
  // Last-Modified.
  std::time_t t;
  ASSERT_TRUE(ParseHttpDate(modified, t));

  auto same = server_.client().Get("/images/products/mug.png", {{"If-Modified-Since", modified}});
  // The same date as Last-Modified counts as unmodified and gives 304.
  EXPECT_EQ(same->status, 304);
  EXPECT_EQ(same->body, "");
  auto older = server_.client().Get("/images/products/mug.png",
                                    {{"If-Modified-Since", FormatHttpDate(t - 60)}});
  EXPECT_EQ(older->status, 200);
  auto changed = server_.client().Get("/images/products/mug.png",
                                      {{"If-Unmodified-Since", FormatHttpDate(t - 60)}});
  // The file changed after the given date, so the precondition fails with 412.
  EXPECT_EQ(changed->status, 412);
  // A stale If-Range asks for the whole file.
  auto stale = server_.client().Get("/resources/videos/welcome.mp4",
                                    {{"Range", "bytes=0-9"}, {"If-Range", FormatHttpDate(t - 60)}});
  // The range is ignored, and the full body comes back with 200 rather than 206.
  EXPECT_EQ(stale->status, 200);
  EXPECT_EQ(stale->body.size(), video_.size());
}

}  // namespace
}  // namespace zuno
