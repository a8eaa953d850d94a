/*
 * Decodes a request body into an OrderRequest and places the order. The order is stored first,
 * then its receipt and photo are printed in that order, and finally an upload is handed to the
 * background runner. Only the storing step can make the call fail.
 */
#include "services/orders/order_placement.h"

#include "platform/json.h"
#include "platform/log.h"
#include "services/orders/order_service.h"
#include "services/printing/photo_print.h"
#include "services/printing/receipt.h"

namespace zuno {

Result<OrderRequest> DecodeOrderRequest(std::string_view body) {
  auto doc = ParseJson(body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("order request: expected an object, got " + DescribeJsonValue(*doc));
  OrderRequest request;
  JsonFields f(*doc, "order request");
  f.String("product_id", request.ProductID);
  ReadLines(f, "customized_text", request.CustomizedText);
  f.String("customer_name", request.CustomerName);
  if (f.error()) return std::unexpected(*f.error());
  // Checked after decoding, so a missing product_id and an empty one fail alike.
  if (request.ProductID.empty()) return Fail("order request: product_id is required");
  return request;
}

Result<Order> PlaceOrder(const PrintEnv& env, const OrderRequest& request,
                         std::shared_ptr<OrderUploadService> uploader, BackgroundTasks& background) {
  auto order = OrderService(OrdersDbPath(env.root))
                   .CreateOrder(request.ProductID, request.CustomizedText, request.CustomerName);
  // An order that was not stored is never printed or uploaded.
  if (!order) return order;
  // Receipt first, then photo; the answer waits for both.
  if (auto st = PrintOrderReceipt(env, *order, order->ProductID); !st) {
    Logf("Info: Skipping receipt printing - {}", st.error().message);
  }
  if (auto st = PrintOrderPhoto(env, *order, order->ProductID); !st) {
    Logf("Info: Skipping photo printing - {}", st.error().message);
  }
  if (uploader) {
    // The task owns its own copy of the order and the uploader pointer, so it can outlive this
    // call and the request it came from.
    background.Run([uploader = std::move(uploader), stored = *order] { uploader->TryUploadOrder(stored); });
  }
  return order;
}

}  // namespace zuno
