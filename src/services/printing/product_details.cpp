/*
 * Turns catalogue products into the ProductForReceipt record that receipts print, and moves that
 * record to and from JSON. GetProductDetails reads the manifest and passes it to
 * ProductDetailsFrom. ProductDetailsFrom looks up the product and takes its sale name and price
 * from SaleNameAndPrice. Callers that already hold a manifest call ProductDetailsFrom directly and
 * skip the second read.
 */
#include "services/printing/product_details.h"

namespace zuno {

// Optional members are written only when set, so an empty SKU, EAN or image leaves no key at all.
OrderedJson ToJson(const ProductForReceipt& p) {
  OrderedJson j;
  j["id"] = p.ID;
  j["name"] = p.Name;
  j["price"] = JsonNumber(p.Price);
  if (!p.Sku.empty()) j["sku"] = p.Sku;
  if (!p.Ean.empty()) j["ean"] = p.Ean;
  if (!p.ProductImage.empty()) j["productImage"] = p.ProductImage;
  if (p.ConfigureRegion) j["configureRegion"] = ToJson(*p.ConfigureRegion);
  return j;
}

Result<ProductForReceipt> DecodeProductForReceipt(const Json& doc) {
  if (!doc.is_object()) return Fail("product: expected an object, got " + DescribeJsonValue(doc));
  ProductForReceipt p;
  JsonFields f(doc, "product");
  f.String("id", p.ID);
  f.String("name", p.Name);
  f.Double("price", p.Price);
  f.String("sku", p.Sku);
  f.String("ean", p.Ean);
  f.String("productImage", p.ProductImage);
  // The region is emplaced inside the callback, so ConfigureRegion stays empty when the callback
  // does not run.
  f.Object("configureRegion", [&](JsonFields& rf) { DecodeRegion(rf, p.ConfigureRegion.emplace()); });
  // The error is checked once, after every field has been attempted.
  if (f.error()) return std::unexpected(*f.error());
  return p;
}

std::pair<std::string, double> SaleNameAndPrice(const Manifest& manifest, const Product& product,
                                                ParentName parent_name) {
  std::string name;
  double price = 0;
  if (const Category* category = FindCategory(manifest, product.CategoryID)) {
    name = category->Name;
    if (category->Price > 0) price = category->Price;
    // Example: a category Mug at 0 under Drinkware at 12 gives Drinkware and 12 with kAlways, and
    // Mug and 12 with kWhenEmpty; a category priced 5 never consults its parent.
    if (price == 0 && category->ParentID) {
      if (const Category* parent = FindCategory(manifest, *category->ParentID)) {
        if (parent_name == ParentName::kAlways || name.empty()) name = parent->Name;
        if (parent->Price > 0) price = parent->Price;
      }
    }
  }
  return {name.empty() ? "Custom Product" : std::move(name), price};
}

Result<ProductForReceipt> ProductDetailsFrom(const Manifest& manifest, std::string_view product_id) {
  const Product* product = FindProduct(manifest, product_id);
  if (!product) return Fail("product not found with ID: " + std::string(product_id));
  auto [name, price] = SaleNameAndPrice(manifest, *product, ParentName::kAlways);
  return ProductForReceipt{
      .ID = std::string(product_id),
      .Name = std::move(name),
      .Price = price,
      .Sku = product->Sku,
      .Ean = product->Ean,
      .ProductImage = product->ProductImage,
      .ConfigureRegion = product->ConfigureRegion,
  };
}

Result<ProductForReceipt> GetProductDetails(const std::filesystem::path& root, std::string_view product_id) {
  auto manifest = GetManifest(root);
  if (!manifest) return Fail("failed to get manifest", manifest.error());
  return ProductDetailsFrom(*manifest, product_id);
}

}  // namespace zuno
