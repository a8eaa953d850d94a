#pragma once
// What receipts, photo prints and print kiosks need to know about a product.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/json.h"
#include "services/catalogue/manifest.h"

namespace zuno {

struct ProductForReceipt {
  std::string ID;
  std::string Name;
  double Price = 0;  // pounds
  std::string Sku;
  std::string Ean;
  std::string ProductImage;  // relative to resources/
  std::optional<Region> ConfigureRegion;
};

OrderedJson ToJson(const ProductForReceipt& p);
// Strict: a member of the wrong type is an error.
Result<ProductForReceipt> DecodeProductForReceipt(const Json& doc);

// Whether a parent category lends its name, when the category has no price,
// always (receipts on the order kiosk) or only to a category without one (print kiosks).
enum class ParentName { kAlways, kWhenEmpty };

// The name and price a product sells under: its category's, with the
// parent's price when the category has none; "Custom Product" without a name.
std::pair<std::string, double> SaleNameAndPrice(const Manifest& manifest, const Product& product,
                                                ParentName parent_name);

// From the stored manifest, read afresh.
Result<ProductForReceipt> GetProductDetails(const std::filesystem::path& root, std::string_view product_id);
// From a manifest already read.
Result<ProductForReceipt> ProductDetailsFrom(const Manifest& manifest, std::string_view product_id);

}  // namespace zuno
