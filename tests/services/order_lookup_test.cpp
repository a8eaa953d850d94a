/*
 * Tests turning catalogue and admin data into print-kiosk records. getProductFromManifest finds a
 * product by exact id, takes its name from its category (or from the parent when that name is
 * empty) and its price from the parent. DecodeAdminOrder maps admin field names onto the order's
 * JSON form. DecodePrintOrderRequest requires both an order object and a product object with
 * correctly typed fields.
 */
#include "services/print_kiosk/order_lookup.h"

#include <gtest/gtest.h>

#include "services/print_kiosk/remote_print.h"

namespace zuno {
namespace {

// Three categories under one parent, one of them with an empty name; a third product points at a
// category that does not exist.
Manifest Catalogue() {
  auto m = DecodeManifest(R"({"categories":[
      {"id":"11111111-1111-1111-1111-111111111111","name":"Drinkware","price":12.5},
      {"id":"22222222-2222-2222-2222-222222222222","parentId":"11111111-1111-1111-1111-111111111111","name":"Mugs"},
      {"id":"33333333-3333-3333-3333-333333333333","parentId":"11111111-1111-1111-1111-111111111111","name":""}],
    "products":[
      {"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"22222222-2222-2222-2222-222222222222",
       "sku":"MUG-1","ean":"501234567890","productImage":"images/products/p.png",
       "configureRegion":{"x":1,"y":2,"width":3,"height":4}},
      {"id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","categoryId":"33333333-3333-3333-3333-333333333333"},
      {"id":"cccccccc-cccc-cccc-cccc-cccccccccccc","categoryId":"99999999-9999-9999-9999-999999999999"}]})");
  // Fails the test but still returns, so a broken catalogue shows its decode error.
  EXPECT_TRUE(m) << m.error().message;
  return *m;
}

TEST(ProductFromManifestTest, NamePriceAndImage) {
  Manifest m = Catalogue();
  // The category keeps its own name; the parent lends its price.
  EXPECT_EQ(ToJsonText(ToJson(getProductFromManifest(m, "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa"))),
            R"({"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","name":"Mugs","price":12.5,"ean":"501234567890",)"
            R"("productImage":"/images/products/p.png","configureRegion":{"x":1,"y":2,"width":3,"height":4}})");
  // An empty category name takes the parent's.
  EXPECT_EQ(getProductFromManifest(m, "bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb").Name, "Drinkware");
  // A product whose category is missing gets the fixed fallback name.
  EXPECT_EQ(getProductFromManifest(m, "cccccccc-cccc-cccc-cccc-cccccccccccc").Name, "Custom Product");
  // Missing, or not in canonical lower case: unknown.
  for (const char* id : {"dddddddd-dddd-dddd-dddd-dddddddddddd", "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"}) {
    // An unknown product still echoes the requested id, with the fallback name and zero price but
    // no ean, image or region.
    EXPECT_EQ(ToJsonText(ToJson(getProductFromManifest(m, id))),
              std::string(R"({"id":")") + id + R"(","name":"Unknown Product","price":0})");
  }
}

TEST(AdminOrderTest, NullsBecomeEmpty) {
  // Null text and a null name are accepted; the text comes out as an empty list and the name is
  // omitted.
  auto order = DecodeAdminOrder(R"({"kioskOrderId":42,"productId":"p","customizedText":null,"customerName":null,
                                   "createdAt":"2026-04-08T10:11:12.5+02:00"})");
  ASSERT_TRUE(order) << order.error().message;
  EXPECT_EQ(ToJsonText(ToJson(*order)),
            R"({"id":42,"product_id":"p","customized_text":[],"created_at":"2026-04-08T10:11:12.5+02:00"})");

  // An unparsable time is not an error; it becomes the zero time.
  auto unparsable_time = DecodeAdminOrder(R"({"kioskOrderId":1,"createdAt":"yesterday"})");
  ASSERT_TRUE(unparsable_time);
  EXPECT_EQ(ToJson(*unparsable_time)["created_at"], "0001-01-01T00:00:00Z");
  // A string order id is a type error, so the whole order fails.
  EXPECT_FALSE(DecodeAdminOrder(R"({"kioskOrderId":"42"})"));
  EXPECT_FALSE(DecodeAdminOrder("not json"));
}

TEST(PrintOrderRequestTest, OrderAndProductAreRequired) {
  // An empty body, an array, a missing or null order or product, a string kiosk number and a
  // string order id all fail.
  const char* bad[] = {
      "", "[]", R"({"order":{"id":1}})", R"({"product":{"id":"p"}})", R"({"order":null,"product":{"id":"p"}})",
      R"({"order":{"id":1},"product":{"id":"p"},"kioskNumber":"3"})", R"({"order":{"id":"1"},"product":{}})",
  };
  for (const char* body : bad) EXPECT_FALSE(DecodePrintOrderRequest(body)) << body;
  auto ok = DecodePrintOrderRequest(R"({"order":{"id":42,"product_id":"p"},"product":{"id":"p","name":"Mugs"},
                                       "kioskNumber":3})");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->order.ID, 42);
  EXPECT_EQ(ok->kioskNumber, 3);
  // An absent configureRegion stays empty rather than becoming a zero-size region.
  EXPECT_FALSE(ok->product.ConfigureRegion);
}

}  // namespace
}  // namespace zuno
