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

// Name and price come from the product's category, or from its parent when
// the category has no price; "Custom Product" when no name is found.
Result<ProductForReceipt> GetProductDetails(const std::filesystem::path& root, std::string_view product_id);

}  // namespace zuno
