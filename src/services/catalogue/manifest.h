#pragma once
// The catalogue records and their JSON form, shared by every catalogue user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"
#include "platform/uuid.h"

namespace zuno {

struct Category {
  Uuid ID;
  std::optional<Uuid> ParentID;  // none for a top-level category
  std::string Name;
  std::string HeaderImage;
  std::string HeaderText;
  std::string BackgroundColor;
  std::string BackgroundImage;
  std::string ThumbnailImage;
  double Price = 0;  // pounds; 0 means none set
};

// Where the customer's text goes on the product image, in its pixels.
struct Region {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::string Color;
};

struct Product {
  Uuid ID;
  Uuid CategoryID;
  std::string HeaderImage;
  std::string ThumbnailImage;
  std::string BackgroundColor;
  std::string BackgroundImage;
  std::string ProductImage;
  Region ConfigureRegion;
  std::string Sku;
  std::string Ean;
};

// One file the catalogue needs; same path and hash means the same file.
struct Asset {
  std::string Path;
  std::string Hash;
  std::int64_t Size = 0;
  std::string DownloadUrl;
};

struct OrderKiosk {
  int KioskNumber = 0;
  std::string Address;
};

// The catalogue of one site. A list that was absent (or null) is written as null.
struct Manifest {
  std::string Version;
  Uuid ID;
  std::string Name;
  std::string BackgroundColor;
  std::string BackgroundImage;
  std::string BarcodeType;
  std::string CollectionMessage;
  std::string ReceiptLogo;
  std::optional<std::vector<Category>> Categories;
  std::optional<std::vector<Product>> Products;
  std::vector<Asset> Assets;
  std::vector<OrderKiosk> OrderKiosks;
};

OrderedJson ToJson(const Category& c);
OrderedJson ToJson(const Region& r);
OrderedJson ToJson(const Product& p);
OrderedJson ToJson(const Asset& a);
OrderedJson ToJson(const OrderKiosk& k);
OrderedJson ToJson(const Manifest& m);
std::string EncodeManifest(const Manifest& m, int indent = -1);
// The members of a region object, for records that carry one.
void DecodeRegion(JsonFields& f, Region& r);
// Any value of the wrong type anywhere makes the whole document unreadable.
Result<Manifest> DecodeManifest(std::string_view text);

// The first product whose canonical id text equals `id` exactly, or null.
const Product* FindProduct(const Manifest& m, std::string_view id);
// The first category with this id, or null.
const Category* FindCategory(const Manifest& m, const Uuid& id);

// Reads resources/manifest.json afresh at every call.
Result<Manifest> GetManifest(const std::filesystem::path& root);

}  // namespace zuno
