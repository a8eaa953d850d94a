#pragma once
// Finding an order placed on another kiosk of the site: ask that kiosk
// directly when the health monitor last found it reachable, else ZunoAdmin.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/json.h"
#include "services/catalogue/manifest.h"
#include "services/health/kiosk_health_service.h"
#include "services/orders/order.h"
#include "services/printing/product_details.h"

namespace zuno {

struct OrderLookupResponse {
  Order order;
  ProductForReceipt product;
};

OrderedJson ToJson(const OrderLookupResponse& r);

// A failed lookup, as the print screen is told it.
struct LookupFailure {
  int http_status;
  std::string error;
};

// Order `order_id` of kiosk `kiosk_number` (0: ask ZunoAdmin only), with its
// product from this kiosk's catalogue. `health` may be null: no kiosk is then
// reachable.
std::expected<OrderLookupResponse, LookupFailure> LookupOrder(const std::filesystem::path& root,
                                                             const KioskHealthService* health,
                                                             std::int64_t kiosk_number, std::int64_t order_id);

// ZunoAdmin's copy of an uploaded order.
Result<Order> lookupOrderFromAdmin(const std::filesystem::path& root, std::int64_t kiosk_number,
                                   std::int64_t order_id);

// Never fails: a product missing from the catalogue is "Unknown Product".
ProductForReceipt getProductFromManifest(const Manifest& manifest, const std::string& product_id);

// The admin order record ({"kioskOrderId": ..., "productId": ..., ...}) as an Order.
Result<Order> DecodeAdminOrder(std::string_view body);

// Time-out of one peer or ZunoAdmin call.
inline constexpr std::chrono::seconds kLookupTimeout{10};

}  // namespace zuno
