/*
 * Tests photo printing of a customised product. CompositeProductImage loads the product image from
 * the resources folder, fits the text into the configure region with findOptimalFontSize and
 * writes a PNG job file under print-jobs. PrintOrderPhoto looks the product up in the manifest and
 * takes the first non-empty order line, or else the customer name. It then checks the photo queue
 * with lpstat, submits the job with lp and removes the job file. Fake lpstat and lp scripts record
 * the arguments and the submitted file, and parseHexColor is tested on its own.
 */
#include "services/printing/photo_print.h"

#include <regex>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image.h"
#include "services/printing/photo_composite.h"
#include "support/bytes.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

// The embedded font, dereferenced without a check; the measuring helpers share it.
const Font& TheFont() { return **EmbeddedFont(); }

// Width of the text at a given whole size, used to check fitting and centring.
int WidthAt(std::string_view text, int size) { return SizedFace::Make(TheFont(), size)->Measure(text); }

TEST(PhotoColorTest, ParseHexColor) {
  using Rgba = std::array<std::uint8_t, 4>;
  // Six hex digits with or without one #, in any case, parse. A wrong length gives opaque black,
  // as with #F80, the empty string and ##FF8000. A bad pair zeroes only its own channel, so
  // #GG8000 keeps green at 128 and #+F8000 loses only red.
  const std::pair<const char*, Rgba> cases[] = {
      {"#FF8000", {255, 128, 0, 255}}, {"FF8000", {255, 128, 0, 255}}, {"#ff8000", {255, 128, 0, 255}},
      {"#F80", {0, 0, 0, 255}},        {"", {0, 0, 0, 255}},           {"#GG0000", {0, 0, 0, 255}},
      {"#GG8000", {0, 128, 0, 255}},   {"##FF8000", {0, 0, 0, 255}},   {"#+F8000", {0, 128, 0, 255}},
  };
  for (const auto& [text, rgba] : cases) EXPECT_EQ(parseHexColor(text), rgba) << text;
}

TEST(FontSizeTest, BisectionOverWholeSizes) {
  // A short word in 600 x 150 is capped by the height.
  EXPECT_EQ(findOptimalFontSize(TheFont(), "Sam", 600, 150, 10, 200), 150);
  // A long text gets the largest size whose width fits.
  std::string text = "Happy birthday to the best grandmother";
  // The result is the largest whole size that fits, so one size larger must overflow the width.
  int size = findOptimalFontSize(TheFont(), text, 600, 150, 10, 200);
  EXPECT_LT(size, 150);
  EXPECT_LE(WidthAt(text, size), 600);
  EXPECT_GT(WidthAt(text, size + 1), 600);
  // Too wide even at the smallest size: the smallest size.
  EXPECT_EQ(findOptimalFontSize(TheFont(), text, 20, 150, 10, 200), 10);
}

// Fixture: a temp root with an 800x400 PNG and a three-product manifest (a full region with
// colour, a zero-size region, no image); the fake lpstat reports the photo queue idle.
class PhotoTest : public testing::Test {
 protected:
  PhotoTest() : fakes(dir.path() / "bin") {
    auto png = EncodePngBytes(Image::Filled(800, 400));
    dir.Write("resources/images/mug.png", std::string(png->begin(), png->end()));
    dir.Write("resources/manifest.json", R"({"version":"1","id":"00000000-0000-0000-0000-000000000001",
      "categories":[{"id":"11111111-1111-1111-1111-111111111111","name":"Mugs","price":9}],
      "products":[
        {"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"11111111-1111-1111-1111-111111111111",
         "productImage":"images/mug.png","configureRegion":{"x":100,"y":50,"width":600,"height":150,"color":"#FF8000"}},
        {"id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","categoryId":"11111111-1111-1111-1111-111111111111",
         "productImage":"images/mug.png","configureRegion":{"x":0,"y":0,"width":0,"height":0}},
        {"id":"cccccccc-cccc-cccc-cccc-cccccccccccc","categoryId":"11111111-1111-1111-1111-111111111111",
         "configureRegion":{"x":0,"y":0,"width":100,"height":50}}]})");
    // lp keeps a copy of the job file and its arguments.
    fakes.Add("lpstat", "echo \"printer CitizenCX02 is idle.  enabled since Mon\"");
    // The fake lp saves its arguments, copies its last argument (the job file) before that can be
    // removed, and prints a request id.
    fakes.Add("lp", "echo \"$@\" > \"" + (dir.path() / "lp-args").string() + "\"\n"
                    "for f; do :; done; cp \"$f\" \"" + (dir.path() / "submitted.png").string() + "\"\n"
                    "echo 'request id is CitizenCX02-7 (1 file(s))'");
  }
  // Commands run through the fakes instead of the real programs.
  PrintEnv env() const { return {.root = dir.path(), .run = fakes.Runner()}; }
  bool LpRan() const { return fs::exists(dir.path() / "lp-args"); }
  // True only when the job folder exists and still holds files, so cleanup can be checked.
  bool JobFilesLeft() const {
    return fs::exists(dir.path() / "print-jobs") && !fs::is_empty(dir.path() / "print-jobs");
  }
  Image Submitted() const { return *loadImage(dir.path() / "submitted.png"); }
  Order OrderWith(std::optional<std::vector<std::string>> lines, std::string name) const {
    return Order{.ID = 42, .ProductID = kMug, .CustomizedText = std::move(lines), .CustomerName = std::move(name)};
  }

  static constexpr const char* kMug = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa";
  static constexpr const char* kNoRegion = "bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb";
  static constexpr const char* kNoImage = "cccccccc-cccc-cccc-cccc-cccccccccccc";
  test::TempDir dir;
  test::FakePrograms fakes;
};

TEST_F(PhotoTest, TextIsCentredInTheRegionInItsColour) {
  // The region's colour field is set, but the colour used is the separate argument.
  Region region{100, 50, 600, 150, "#FF8000"};
  auto job = CompositeProductImage(dir.path(), "images/mug.png", region, "Hi", "#FF8000");
  ASSERT_TRUE(job) << job.error().message;
  // Job files get a unique photo-*.png name inside the absolute print-jobs folder, with mode 0644.
  EXPECT_TRUE(std::regex_match(fs::path(*job).filename().string(), std::regex("photo-.+\\.png")));
  EXPECT_EQ(fs::path(*job).parent_path(), fs::absolute(dir.path() / "print-jobs"));
  struct stat st;
  ASSERT_EQ(::stat(job->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  Image img = *loadImage(*job);
  ASSERT_EQ(img.width, 800);
  // Finds the bounding box of every non-white pixel and counts the fully orange ones; blended edge
  // pixels are not counted as solid.
  int min_x = 800, max_x = -1, max_y = -1, solid = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.At(x, y);
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x), max_y = std::max(max_y, y);
      if (p[0] == 255 && p[1] == 128 && p[2] == 0) ++solid;
    }
  }
  EXPECT_GT(solid, 1000) << "fully covered pixels are orange";
  // Size 150 (capped by the height); baseline at 50 + (150 + 150) / 2 = 200.
  EXPECT_NEAR(max_y, 199, 1);
  // Centring: the pen starts at the region's left plus half the spare width, and all ink must lie
  // between the pen and the pen plus the advance.
  int advance = WidthAt("Hi", 150), pen = 100 + (600 - advance) / 2;
  EXPECT_GE(min_x, pen);
  EXPECT_LE(max_x, pen + advance);
  // The ink centre must be near the region centre, 100 + 600 / 2 = 400, within 12 pixels.
  EXPECT_NEAR((min_x + max_x) / 2, 400, 12);
}

TEST_F(PhotoTest, ComposingErrors) {
  Region region{100, 50, 600, 150, ""};
  struct Case {
    std::string image, text, error;
  };
  // Errors are checked by prefix. The image path is joined under resources/ before it is reported,
  // so ../../etc/passwd shows as ../etc/passwd and is refused for leaving that folder. A file that
  // is not an image fails to decode.
  const Case cases[] = {
      {"", "Sam", "no product image specified"},
      {"images/mug.png", "", "no customer name specified"},
      {"images/none.png", "Sam", "failed to load product image resources/images/none.png: open "},
      {"../../etc/passwd", "Sam", "failed to load product image ../etc/passwd: path leaves the resources directory"},
      {"manifest.json", "Sam", "failed to load product image resources/manifest.json: image: unknown format"},
  };
  for (const auto& c : cases) {
    auto job = CompositeProductImage(dir.path(), c.image, region, c.text, "#000000");
    ASSERT_FALSE(job) << c.image;
    EXPECT_THAT(job.error().message, testing::StartsWith(c.error));
  }
  // No failing case leaves a job file behind.
  EXPECT_FALSE(JobFilesLeft());
}

TEST_F(PhotoTest, SubmitsTheJobFileAndRemovesIt) {
  // Captures stdout to check the submission log line.
  testing::internal::CaptureStdout();
  auto st = PrintOrderPhoto(env(), OrderWith(std::vector<std::string>{"Alex", "Happy birthday"}, "Sam"), kMug);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(st) << st.error().message;
  EXPECT_THAT(log, testing::HasSubstr("Photo print job submitted: request id is CitizenCX02-7 (1 file(s))\n"));
  std::string args = test::ReadAll(dir.path() / "lp-args");
  // lp gets the photo queue, a fixed page size and image type, and the absolute job path last.
  EXPECT_TRUE(std::regex_match(args, std::regex("-d CitizenCX02 -o PageSize=w288h432 -o StpImageType=Photo "
                                                "/.*/print-jobs/photo-[^/]+\\.png\n")))
      << args;
  EXPECT_FALSE(JobFilesLeft());

  // The first line was drawn: the same picture as composing "Alex" directly.
  auto expected = CompositeProductImage(dir.path(), "images/mug.png", {100, 50, 600, 150, ""}, "Alex", "#FF8000");
  // Raw RGBA is compared, so any change in size, position or colour fails.
  EXPECT_EQ(Submitted().rgba, loadImage(*expected)->rgba);
}

TEST_F(PhotoTest, TextFallsBackToTheCustomerName) {
  auto expected = CompositeProductImage(dir.path(), "images/mug.png", {100, 50, 600, 150, ""}, "Sam", "#FF8000");
  // No lines, an empty list and an empty first line all fall back to the customer name, even when
  // a later line has text.
  const std::optional<std::vector<std::string>> cases[] = {std::nullopt, std::vector<std::string>{},
                                                           std::vector<std::string>{"", "second"}};
  for (const auto& lines : cases) {
    ASSERT_TRUE(PrintOrderPhoto(env(), OrderWith(lines, "Sam"), kMug));
    EXPECT_EQ(Submitted().rgba, loadImage(*expected)->rgba);
  }
  auto none = PrintOrderPhoto(env(), OrderWith(std::nullopt, ""), kMug);
  ASSERT_FALSE(none);
  // With neither text nor name, the compositing error comes back wrapped.
  EXPECT_EQ(none.error().message, "failed to composite image: no customer name specified");
}

TEST_F(PhotoTest, NoPhotoQueueMeansNothingToDo) {
  // A failing lpstat means there is no photo queue, and printing is a success; even an unknown
  // product id succeeds.
  fakes.Add("lpstat", "echo 'lpstat: Invalid destination name in list \"CitizenCX02\"' >&2; exit 1");
  ASSERT_TRUE(PrintOrderPhoto(env(), OrderWith(std::nullopt, "Sam"), kMug));
  ASSERT_TRUE(PrintOrderPhoto(env(), OrderWith(std::nullopt, "Sam"), "99999999-9999-9999-9999-999999999999"));
  EXPECT_FALSE(LpRan());

  // A queue listing without the printer's name is no queue either.
  fakes.Add("lpstat", "echo 'no destinations added.'");
  ASSERT_TRUE(PrintOrderPhoto(env(), OrderWith(std::nullopt, "Sam"), kMug));
  EXPECT_FALSE(LpRan());
}

TEST_F(PhotoTest, LpFailure) {
  fakes.Add("lp", "echo 'lp: The printer or class does not exist.'; exit 1");
  auto st = PrintOrderPhoto(env(), OrderWith(std::nullopt, "Sam"), kMug);
  ASSERT_FALSE(st);
  // Errors from this entry point are wrapped, with the exit status and lp's output included.
  EXPECT_EQ(st.error().message,
            "failed to print photo: lp command failed: exit status 1, output: lp: The printer or class does not exist.\n");
  EXPECT_FALSE(JobFilesLeft());

  auto product = GetProductDetails(dir.path(), kMug);
  // The variant that takes a product returns the lp error unwrapped; both paths still remove the
  // job file.
  auto unwrapped = PrintOrderPhotoWithProduct(env(), OrderWith(std::nullopt, "Sam"), *product);
  ASSERT_FALSE(unwrapped);
  EXPECT_THAT(unwrapped.error().message, testing::StartsWith("lp command failed: exit status 1, output: "));
  EXPECT_FALSE(JobFilesLeft());
}

TEST_F(PhotoTest, ProductsWithoutImageOrRegion) {
  Order order = OrderWith(std::nullopt, "Sam");
  // Through a manifest product id, a zero-size region or a missing image is an error.
  EXPECT_EQ(PrintOrderPhoto(env(), order, kNoRegion).error().message, "product has no configure region");
  EXPECT_EQ(PrintOrderPhoto(env(), order, kNoImage).error().message, "product has no image");
  EXPECT_EQ(PrintOrderPhoto(env(), order, "99999999-9999-9999-9999-999999999999").error().message,
            "failed to get product details: product not found with ID: 99999999-9999-9999-9999-999999999999");

  // Another kiosk's product description: nothing to print is not an error.
  for (const char* id : {kNoRegion, kNoImage}) {
    auto product = GetProductDetails(dir.path(), id);
    EXPECT_TRUE(PrintOrderPhotoWithProduct(env(), order, *product)) << id;
  }
  // A product passed directly with no region is skipped as well.
  ProductForReceipt no_region{.ID = kMug, .ProductImage = "images/mug.png"};
  EXPECT_TRUE(PrintOrderPhotoWithProduct(env(), order, no_region));
  // None of the cases above ran lp.
  EXPECT_FALSE(LpRan());
}

}  // namespace
}  // namespace zuno
