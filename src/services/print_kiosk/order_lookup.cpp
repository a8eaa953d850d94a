/*
 * Resolves an order placed on another kiosk of the site into the order plus the product as this
 * kiosk's catalogue describes it. LookupOrder loads the manifest first. It then either asks
 * ZunoAdmin alone (kiosk number 0), or finds the kiosk's address in the manifest and tries that
 * kiosk directly when the health service reports it reachable. Otherwise, or when the direct
 * request fails, it falls back to lookupOrderFromAdmin. FetchFromKiosk separates a definite 404
 * from other failures so that only real failures reach the fallback, and every success path ends
 * in the `found` lambda, which attaches the product through getProductFromManifest.
 */
#include "services/print_kiosk/order_lookup.h"

#include <fmt/format.h>

#include "platform/http_client.h"
#include "platform/log.h"
#include "services/admin/admin_client.h"
#include "services/catalogue/asset_paths.h"
#include "services/config/settings.h"

namespace zuno {

namespace {

// What asking the order kiosk itself gave.
enum class DirectAnswer { kFound, kNotThere, kFailed };

// Only a 200 whose body has a non-null "order" member that DecodeOrder accepts counts as found,
// and `out` is written only then; a 404 is a definite absence, while transport errors, other
// statuses and malformed bodies all become kFailed.
DirectAnswer FetchFromKiosk(const std::string& address, std::int64_t order_id, Order& out) {
  HttpClient client(kLookupTimeout);
  auto answer = client.Send({.url = fmt::format("{}/api/orders/{}", address, order_id)});
  if (!answer) return DirectAnswer::kFailed;
  if (answer->status == 404) return DirectAnswer::kNotThere;
  if (answer->status != 200) return DirectAnswer::kFailed;
  auto doc = ParseJson(answer->body);
  if (!doc || !doc->is_object() || !doc->contains("order") || (*doc)["order"].is_null()) {
    return DirectAnswer::kFailed;
  }
  auto order = DecodeOrder((*doc)["order"]);
  if (!order) return DirectAnswer::kFailed;
  out = std::move(*order);
  return DirectAnswer::kFound;
}

}  // namespace

OrderedJson ToJson(const OrderLookupResponse& r) {
  OrderedJson j;
  j["order"] = ToJson(r.order);
  j["product"] = ToJson(r.product);
  return j;
}

Result<Order> DecodeAdminOrder(std::string_view body) {
  auto doc = ParseJson(body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("admin order: expected an object, got " + DescribeJsonValue(*doc));
  // CustomizedText starts as a present, empty vector rather than an empty optional.
  Order order{.CustomizedText = std::vector<std::string>{}};
  JsonFields f(*doc, "admin order");
  f.Int64("kioskOrderId", order.ID);
  f.String("productId", order.ProductID);
  ReadLines(f, "customizedText", order.CustomizedText);
  f.String("customerName", order.CustomerName);
  // An unparseable time string is not an error: CreatedAt becomes ZeroTime(); only a value that is
  // not a string fails the field.
  f.Custom("createdAt", [&](const Json& v) -> std::optional<std::string> {
    if (!v.is_string()) return "expected a time, got " + DescribeJsonValue(v);
    order.CreatedAt = ParseRfc3339(v.get<std::string>()).value_or(ZeroTime());
    return std::nullopt;
  });
  // Any field error recorded above fails the whole decode, even if the other fields were read.
  if (f.error()) return std::unexpected(*f.error());
  return order;
}

Result<Order> lookupOrderFromAdmin(const std::filesystem::path& root, std::int64_t kiosk_number,
                                   std::int64_t order_id) {
  auto settings = AdminLookupSettings(root);
  if (!settings) return std::unexpected(settings.error());
  AdminClient admin(*settings, nullptr);
  auto answer = admin.Send({.path = fmt::format("/api/kiosk/orders/{}/{}", kiosk_number, order_id)});
  if (!answer) return Fail("failed to contact admin", answer.error());
  // A 404 is given its own message, distinct from a generic status failure.
  if (answer->status == 404) return Fail("order not found on admin (may not be uploaded yet)");
  if (answer->status != 200) return Fail(fmt::format("admin returned status {}", answer->status));
  auto order = DecodeAdminOrder(answer->body);
  if (!order) return Fail("failed to parse admin response", order.error());
  // Logged for kiosk 0 too, where the message names kiosk 0.
  Logf("Order lookup: resolved order {} from kiosk {} via admin fallback", order_id, kiosk_number);
  return order;
}

ProductForReceipt getProductFromManifest(const Manifest& manifest, const std::string& product_id) {
  const Product* product = FindProduct(manifest, product_id);
  // A product missing from the manifest still yields a receipt product carrying the requested ID
  // and the name "Unknown Product", with every other field left at its default.
  if (!product) return ProductForReceipt{.ID = product_id, .Name = "Unknown Product"};

  auto [name, price] = SaleNameAndPrice(manifest, *product, ParentName::kWhenEmpty);
  return ProductForReceipt{
      .ID = product_id,
      .Name = std::move(name),
      .Price = price,
      .Ean = product->Ean,
      .ProductImage = normalizeAssetPath(product->ProductImage),
      .ConfigureRegion = product->ConfigureRegion,
  };
}

std::expected<OrderLookupResponse, LookupFailure> LookupOrder(const std::filesystem::path& root,
                                                             const KioskHealthService* health,
                                                             std::int64_t kiosk_number, std::int64_t order_id) {
  auto manifest = GetManifest(root);
  // The manifest is needed on every path for the product, so failing to load it ends the lookup
  // with 500 before any network call.
  if (!manifest) return std::unexpected(LookupFailure{500, "failed to load manifest"});
  auto found = [&](Order order) {
    ProductForReceipt product = getProductFromManifest(*manifest, order.ProductID);
    return OrderLookupResponse{std::move(order), std::move(product)};
  };

  // Kiosk 0 skips the manifest's kiosk list and the health check: ZunoAdmin is the only source,
  // and any failure there is reported as 404.
  if (kiosk_number == 0) {
    auto order = lookupOrderFromAdmin(root, 0, order_id);
    if (!order) return std::unexpected(LookupFailure{404, "order not found: " + order.error().message});
    return found(std::move(*order));
  }

  const OrderKiosk* kiosk = nullptr;
  for (const auto& k : manifest->OrderKiosks) {
    if (k.KioskNumber == kiosk_number) {
      kiosk = &k;
      break;
    }
  }
  // A kiosk listed without an address is treated like an unknown one.
  if (!kiosk || kiosk->Address.empty()) {
    return std::unexpected(LookupFailure{404, fmt::format("kiosk {} not found", kiosk_number)});
  }

  // With no health service, reachable is false and the lookup goes straight to ZunoAdmin.
  bool reachable = health && health->IsKioskReachable(kiosk->KioskNumber);
  if (reachable) {
    Order order;
    switch (FetchFromKiosk(kiosk->Address, order_id, order)) {
      case DirectAnswer::kFound:
        return found(std::move(order));
      case DirectAnswer::kNotThere:
        // A 404 from a reachable kiosk is final; ZunoAdmin is not asked.
        return std::unexpected(LookupFailure{404, "order not found on kiosk"});
      case DirectAnswer::kFailed:
        Logf("Order lookup: direct request to kiosk {} failed, trying admin fallback", kiosk_number);
        break;
    }
  }
  auto order = lookupOrderFromAdmin(root, kiosk_number, order_id);
  if (order) return found(std::move(*order));
  // When a reachable kiosk failed and the admin also failed, the answer is 502 and the admin's
  // error is dropped; an unreachable kiosk instead gives 503 with the admin error in the message.
  if (reachable) return std::unexpected(LookupFailure{502, "failed to contact order kiosk"});
  return std::unexpected(LookupFailure{
      503, fmt::format("kiosk {} is unreachable and admin lookup failed: {}", kiosk_number, order.error().message)});
}

}  // namespace zuno
