#include "services/printing/product_details.h"

namespace zuno {

namespace {

const Category* FindCategory(const Manifest& m, const Uuid& id) {
  if (!m.Categories) return nullptr;
  for (const auto& c : *m.Categories) {
    if (c.ID == id) return &c;
  }
  return nullptr;
}

}  // namespace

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

Result<ProductForReceipt> GetProductDetails(const std::filesystem::path& root, std::string_view product_id) {
  auto manifest = GetManifest(root);
  if (!manifest) return Fail("failed to get manifest", manifest.error());

  const Product* product = nullptr;
  if (manifest->Products) {
    for (const auto& p : *manifest->Products) {
      if (p.ID.ToString() == product_id) {
        product = &p;
        break;
      }
    }
  }
  if (!product) return Fail("product not found with ID: " + std::string(product_id));

  std::string name;
  double price = 0;
  const Category* category = FindCategory(*manifest, product->CategoryID);
  if (category) {
    name = category->Name;
    price = category->Price > 0 ? category->Price : 0;
    if (price == 0 && category->ParentID) {
      if (const Category* parent = FindCategory(*manifest, *category->ParentID)) {
        name = parent->Name;
        if (parent->Price > 0) price = parent->Price;
      }
    }
  }
  if (name.empty()) name = "Custom Product";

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

}  // namespace zuno
