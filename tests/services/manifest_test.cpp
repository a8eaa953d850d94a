/*
 * Tests the catalogue manifest codec and asset path rewriting. DecodeManifest accepts UUIDs with
 * or without dashes, braces or upper case, ignores unknown keys, and rejects the whole document on
 * any wrongly typed field. EncodeManifest writes lower-case dashed UUIDs and each record's fields
 * in a fixed order. It omits null parents and zero prices, and it writes absent top-level lists as
 * null. normalizeAssetPath adds a leading slash only to paths under lower-case images/, and
 * normalizeManifestAssetPaths applies it to the screen images but not to the receipt logo.
 */
#include "services/catalogue/manifest.h"

#include <gtest/gtest.h>

#include "services/catalogue/asset_paths.h"

namespace zuno {
namespace {

// Stored manifest mixing UUID spellings (upper case, braces, no dashes), a null parent, a zero
// price, an empty image string and an unknown key.
const char* kStored = R"({
  "version": "v7",
  "id": "0E4F5A1C-2B3D-4E5F-8A9B-0C1D2E3F4A5B",
  "name": "Mugs & more",
  "backgroundImage": "images/backgrounds/bg.png",
  "receiptLogo": "images/logo.png",
  "categories": [
    {"id": "11111111-1111-4111-8111-111111111111", "parentId": null, "name": "Mugs", "price": 0,
     "thumbnailImage": "images/thumbnails/mugs.png", "headerImage": "https://cdn.example/h.png"},
    {"id": "{22222222-2222-4222-8222-222222222222}", "parentId": "11111111111141118111111111111111",
     "name": "Large", "price": 12.5, "backgroundImage": "data:image/png;base64,AAAA"}
  ],
  "products": [
    {"id": "33333333-3333-4333-8333-333333333333", "categoryId": "22222222-2222-4222-8222-222222222222",
     "thumbnailImage": "", "productImage": "images/products/p.png", "headerImage": "videos/w.mp4",
     "backgroundImage": "/images/a.png", "configureRegion": {"x": 10, "y": 20, "width": 300, "height": 80},
     "ean": "5012345678900", "unknown": true}
  ],
  "orderKiosks": [{"kioskNumber": 2, "address": "http://192.168.1.20:8080"}]
})";

TEST(Manifest, DecodesAnyUuidFormAndWritesRecordsInFieldOrder) {
  auto m = DecodeManifest(kStored);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(EncodeManifest(*m),
            R"({"version":"v7","id":"0e4f5a1c-2b3d-4e5f-8a9b-0c1d2e3f4a5b","name":"Mugs \u0026 more",)"
            R"("backgroundImage":"images/backgrounds/bg.png","receiptLogo":"images/logo.png",)"
            R"("categories":[{"id":"11111111-1111-4111-8111-111111111111","name":"Mugs",)"
            R"("headerImage":"https://cdn.example/h.png","thumbnailImage":"images/thumbnails/mugs.png"},)"
            R"({"id":"22222222-2222-4222-8222-222222222222","parentId":"11111111-1111-4111-8111-111111111111",)"
            R"("name":"Large","backgroundImage":"data:image/png;base64,AAAA","price":12.5}],)"
            R"("products":[{"id":"33333333-3333-4333-8333-333333333333",)"
            R"("categoryId":"22222222-2222-4222-8222-222222222222","headerImage":"videos/w.mp4",)"
            R"("thumbnailImage":"","backgroundImage":"/images/a.png","productImage":"images/products/p.png",)"
            R"("configureRegion":{"x":10,"y":20,"width":300,"height":80},"ean":"5012345678900"}],)"
            R"("orderKiosks":[{"kioskNumber":2,"address":"http://192.168.1.20:8080"}]})");
}

TEST(Manifest, AbsentListsAreWrittenAsNullAndEmptyOptionalListsOmitted) {
  // An empty assets list is omitted, while absent categories and products are written as null.
  auto m = DecodeManifest(R"({"id":"11111111-1111-4111-8111-111111111111","name":"n","assets":[]})");
  ASSERT_TRUE(m);
  EXPECT_EQ(EncodeManifest(*m),
            R"({"id":"11111111-1111-4111-8111-111111111111","name":"n","categories":null,"products":null})");
  // Lists that are present but empty stay []; the asset size exceeds 32 bits, so it must survive
  // in a 64-bit field.
  auto whole = DecodeManifest(R"({"categories":[],"products":[],
      "assets":[{"path":"images/a.png","hash":"h","size":5000000000,"downloadUrl":"http://x/a"}]})");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Assets.at(0).Size, 5000000000);
  // A missing id and name are still written, with their default values.
  EXPECT_EQ(EncodeManifest(*whole),
            R"({"id":"00000000-0000-0000-0000-000000000000","name":"","categories":[],"products":[],)"
            R"("assets":[{"path":"images/a.png","hash":"h","size":5000000000,"downloadUrl":"http://x/a"}]})");
}

TEST(Manifest, AnyWrongTypeMakesTheDocumentUnreadable) {
  // Covers fractional or string region numbers, malformed or non-string ids, a too-short parent
  // id, a string price, an object or number where a list of records belongs, a fractional kiosk
  // number, a string size, a non-string name, a top-level array and truncated JSON.
  const char* cases[] = {
      R"({"products":[{"configureRegion":{"x":10.5}}]})",
      R"({"products":[{"configureRegion":{"width":"300"}}]})",
      R"({"id":"not-a-uuid"})",
      R"({"id":42})",
      R"({"categories":[{"parentId":"1234"}]})",
      R"({"categories":[{"price":"12.50"}]})",
      R"({"categories":{}})",
      R"({"categories":[5]})",
      R"({"orderKiosks":[{"kioskNumber":1.5}]})",
      R"({"assets":[{"size":"big"}]})",
      R"({"name":["a"]})",
      R"([])",
      R"({"name":"cut off")",
  };
  for (const char* text : cases) EXPECT_FALSE(DecodeManifest(text)) << text;
}

// Only paths beginning with lower-case images/ gain a leading slash; URLs, data URIs, other
// folders, near misses in spelling or case, and the empty string pass through unchanged.
TEST(AssetPaths, OnlyCatalogueRelativeImagePathsAreRewritten) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"images/a.png", "/images/a.png"}, {"/images/a.png", "/images/a.png"},
      {"https://cdn.example/a.png", "https://cdn.example/a.png"}, {"http://x/a.png", "http://x/a.png"},
      {"data:image/png;base64,AA", "data:image/png;base64,AA"}, {"videos/w.mp4", "videos/w.mp4"},
      {"image/a.png", "image/a.png"}, {"IMAGES/a.png", "IMAGES/a.png"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeAssetPath(c.in), c.want) << c.in;
}

TEST(AssetPaths, ManifestRewriteTouchesTheScreenImagesOnly) {
  auto m = DecodeManifest(kStored);
  ASSERT_TRUE(m);
  // Rewrites the decoded manifest in place.
  normalizeManifestAssetPaths(*m);
  EXPECT_EQ(m->BackgroundImage, "/images/backgrounds/bg.png");
  // The receipt logo keeps its relative path even though it lies under images/.
  EXPECT_EQ(m->ReceiptLogo, "images/logo.png");
  EXPECT_EQ(m->Categories->at(0).ThumbnailImage, "/images/thumbnails/mugs.png");
  // Already a full URL, so it is left alone.
  EXPECT_EQ(m->Categories->at(0).HeaderImage, "https://cdn.example/h.png");
  const Product& p = m->Products->at(0);
  EXPECT_EQ(p.ProductImage, "/images/products/p.png");
  EXPECT_EQ(p.HeaderImage, "videos/w.mp4");
  EXPECT_EQ(p.ThumbnailImage, "");
}

}  // namespace
}  // namespace zuno
