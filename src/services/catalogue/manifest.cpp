/*
 * Converts the catalogue manifest between JSON and its structs. The ToJson overloads write keys in
 * a fixed order, leave out empty strings and write an absent optional list as null. Decoding reads
 * every field through one JsonFields and checks it for an error only once, after all fields.
 * GetManifest reads the manifest file under a root and decodes it, and the Find functions search
 * its lists linearly.
 */
#include "services/catalogue/manifest.h"

#include "platform/files.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace {

void PutIfSet(OrderedJson& j, const char* key, const std::string& v) {
  // An empty string counts as unset, so the key is left out rather than written as "".
  if (!v.empty()) j[key] = v;
}

// A list written as null when absent.
template <class T>
OrderedJson ListToJson(const std::optional<std::vector<T>>& list) {
  // An absent list is written as null, while a present but empty one is written as [].
  if (!list) return nullptr;
  OrderedJson out = OrderedJson::array();
  for (const auto& item : *list) out.push_back(ToJson(item));
  return out;
}

// Overload for lists that are always there; the output is always an array.
template <class T>
OrderedJson ListToJson(const std::vector<T>& list) {
  OrderedJson out = OrderedJson::array();
  for (const auto& item : list) out.push_back(ToJson(item));
  return out;
}

std::optional<std::string> ParseUuidValue(const Json& v, Uuid& out) {
  // A value that is not a string is rejected with a message naming what it actually is.
  if (!v.is_string()) return "expected a UUID string, got " + DescribeJsonValue(v);
  auto id = Uuid::Parse(v.get<std::string>());
  if (!id) return id.error().message;
  // out is written only when parsing succeeds.
  out = *id;
  return std::nullopt;
}

void ReadUuid(JsonFields& f, const char* key, Uuid& out) {
  f.Custom(key, [&](const Json& v) { return ParseUuidValue(v, out); });
}

void ReadOptionalUuid(JsonFields& f, const char* key, std::optional<Uuid>& out) {
  // emplace engages the optional with a default Uuid before parsing, so after a failed parse it
  // stays engaged with that default, and the error is reported through f.
  f.Custom(key, [&](const Json& v) { return ParseUuidValue(v, out.emplace()); });
}

}  // namespace

OrderedJson ToJson(const Category& c) {
  OrderedJson j;
  j["id"] = c.ID.ToString();
  // parentId is written only when set.
  if (c.ParentID) j["parentId"] = c.ParentID->ToString();
  j["name"] = c.Name;
  PutIfSet(j, "headerImage", c.HeaderImage);
  PutIfSet(j, "headerText", c.HeaderText);
  PutIfSet(j, "backgroundColor", c.BackgroundColor);
  PutIfSet(j, "backgroundImage", c.BackgroundImage);
  PutIfSet(j, "thumbnailImage", c.ThumbnailImage);
  // The price is written only when it is not 0, so a price of 0 reads back the same as no price.
  if (c.Price != 0) j["price"] = JsonNumber(c.Price);
  return j;
}

OrderedJson ToJson(const Region& r) {
  OrderedJson j;
  j["x"] = r.X;
  j["y"] = r.Y;
  j["width"] = r.Width;
  j["height"] = r.Height;
  PutIfSet(j, "color", r.Color);
  return j;
}

OrderedJson ToJson(const Product& p) {
  OrderedJson j;
  j["id"] = p.ID.ToString();
  j["categoryId"] = p.CategoryID.ToString();
  PutIfSet(j, "headerImage", p.HeaderImage);
  // Unlike the other image fields, thumbnailImage is always written, even when empty.
  j["thumbnailImage"] = p.ThumbnailImage;
  PutIfSet(j, "backgroundColor", p.BackgroundColor);
  PutIfSet(j, "backgroundImage", p.BackgroundImage);
  PutIfSet(j, "productImage", p.ProductImage);
  // configureRegion is always written as an object.
  j["configureRegion"] = ToJson(p.ConfigureRegion);
  PutIfSet(j, "sku", p.Sku);
  PutIfSet(j, "ean", p.Ean);
  return j;
}

OrderedJson ToJson(const Asset& a) {
  OrderedJson j;
  j["path"] = a.Path;
  j["hash"] = a.Hash;
  j["size"] = a.Size;
  j["downloadUrl"] = a.DownloadUrl;
  return j;
}

OrderedJson ToJson(const OrderKiosk& k) {
  OrderedJson j;
  j["kioskNumber"] = k.KioskNumber;
  j["address"] = k.Address;
  return j;
}

OrderedJson ToJson(const Manifest& m) {
  OrderedJson j;
  PutIfSet(j, "version", m.Version);
  j["id"] = m.ID.ToString();
  j["name"] = m.Name;
  PutIfSet(j, "backgroundColor", m.BackgroundColor);
  PutIfSet(j, "backgroundImage", m.BackgroundImage);
  PutIfSet(j, "barcodeType", m.BarcodeType);
  PutIfSet(j, "collectionMessage", m.CollectionMessage);
  PutIfSet(j, "receiptLogo", m.ReceiptLogo);
  j["categories"] = ListToJson(m.Categories);
  j["products"] = ListToJson(m.Products);
  // assets and orderKiosks are left out when empty, whereas categories and products are written as
  // null when absent.
  if (!m.Assets.empty()) j["assets"] = ListToJson(m.Assets);
  if (!m.OrderKiosks.empty()) j["orderKiosks"] = ListToJson(m.OrderKiosks);
  return j;
}

void DecodeRegion(JsonFields& f, Region& r) {
  f.Int("x", r.X);
  f.Int("y", r.Y);
  f.Int("width", r.Width);
  f.Int("height", r.Height);
  f.String("color", r.Color);
}

std::string EncodeManifest(const Manifest& m, int indent) { return ToJsonText(ToJson(m), indent); }

namespace {

void Decode(JsonFields& f, Category& c) {
  ReadUuid(f, "id", c.ID);
  ReadOptionalUuid(f, "parentId", c.ParentID);
  f.String("name", c.Name);
  f.String("headerImage", c.HeaderImage);
  f.String("headerText", c.HeaderText);
  f.String("backgroundColor", c.BackgroundColor);
  f.String("backgroundImage", c.BackgroundImage);
  f.String("thumbnailImage", c.ThumbnailImage);
  f.Double("price", c.Price);
}

void Decode(JsonFields& f, Product& p) {
  ReadUuid(f, "id", p.ID);
  ReadUuid(f, "categoryId", p.CategoryID);
  f.String("headerImage", p.HeaderImage);
  f.String("thumbnailImage", p.ThumbnailImage);
  f.String("backgroundColor", p.BackgroundColor);
  f.String("backgroundImage", p.BackgroundImage);
  f.String("productImage", p.ProductImage);
  // The nested region is read through its own JsonFields, handed over by Object.
  f.Object("configureRegion", [&](JsonFields& rf) { DecodeRegion(rf, p.ConfigureRegion); });
  f.String("sku", p.Sku);
  f.String("ean", p.Ean);
}

void Decode(JsonFields& f, Asset& a) {
  f.String("path", a.Path);
  f.String("hash", a.Hash);
  f.Int64("size", a.Size);
  f.String("downloadUrl", a.DownloadUrl);
}

void Decode(JsonFields& f, OrderKiosk& k) {
  f.Int("kioskNumber", k.KioskNumber);
  f.String("address", k.Address);
}

template <class T>
void DecodeList(JsonFields& f, const char* key, std::optional<std::vector<T>>& out) {
  std::vector<T> items;
  bool present = false;
  // Items are moved into out only when the key is present, so an absent key leaves out as it was.
  f.List<T>(key, items, present, [](JsonFields& item, T& v) { Decode(item, v); });
  if (present) out = std::move(items);
}

template <class T>
void DecodeList(JsonFields& f, const char* key, std::vector<T>& out) {
  bool present = false;
  // The required-list overload decodes straight into out and does not use present.
  f.List<T>(key, out, present, [](JsonFields& item, T& v) { Decode(item, v); });
}

}  // namespace

Result<Manifest> DecodeManifest(std::string_view text) {
  auto doc = ParseJson(text);
  if (!doc) return std::unexpected(doc.error());
  // The top level must be an object: "[]" fails here, with a message describing what was found.
  if (!doc->is_object()) {
    return Fail("manifest: expected an object, got " + DescribeJsonValue(*doc));
  }
  Manifest m;
  JsonFields f(*doc, "manifest");
  f.String("version", m.Version);
  ReadUuid(f, "id", m.ID);
  f.String("name", m.Name);
  f.String("backgroundColor", m.BackgroundColor);
  f.String("backgroundImage", m.BackgroundImage);
  f.String("barcodeType", m.BarcodeType);
  f.String("collectionMessage", m.CollectionMessage);
  f.String("receiptLogo", m.ReceiptLogo);
  DecodeList(f, "categories", m.Categories);
  DecodeList(f, "products", m.Products);
  DecodeList(f, "assets", m.Assets);
  DecodeList(f, "orderKiosks", m.OrderKiosks);
  // Errors are checked once, after all fields. On an error the partly filled manifest is dropped.
  if (f.error()) return std::unexpected(*f.error());
  return m;
}

// Matches on the text form, and ToString writes lower case, so an id given in upper case never
// matches.
const Product* FindProduct(const Manifest& m, std::string_view id) {
  if (!m.Products) return nullptr;
  for (const auto& p : *m.Products) {
    if (p.ID.ToString() == id) return &p;
  }
  return nullptr;
}

// Compares the 16 bytes directly.
const Category* FindCategory(const Manifest& m, const Uuid& id) {
  if (!m.Categories) return nullptr;
  for (const auto& c : *m.Categories) {
    if (c.ID == id) return &c;
  }
  return nullptr;
}

Result<Manifest> GetManifest(const std::filesystem::path& root) {
  auto text = ReadFile(ManifestPath(root));
  // A read error is passed on unchanged, before any decoding.
  if (!text) return std::unexpected(text.error());
  return DecodeManifest(*text);
}

}  // namespace zuno
