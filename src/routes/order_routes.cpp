/*
 * Handlers for placing and listing orders. Each request opens its own OrderService over the orders
 * database under env.root. processOrder passes decoding and placement to DecodeOrderRequest and
 * PlaceOrder, together with the uploader the registry holds at that moment. The status list
 * compares each order ID with the uploader's last uploaded ID. Every route except the single-order
 * one is wrapped in LocalOnly.
 */
#include "routes/order_routes.h"

#include "platform/numbers.h"
#include "routes/http.h"
#include "services/config/kiosk_config.h"
#include "services/orders/order_placement.h"
#include "services/orders/order_service.h"
#include "services/printing/product_details.h"

namespace zuno {

namespace {

// One order in the staff screen's list.
OrderedJson OrderStatusItem(const Order& order, std::int64_t cursor) {
  // OrderedJson keeps insertion order, so the keys appear in the order written here.
  OrderedJson j;
  j["id"] = order.ID;
  j["customerName"] = order.CustomerName;
  j["productId"] = order.ProductID;
  j["createdAt"] = FormatRfc3339Seconds(order.CreatedAt);
  // An ID at or below the cursor counts as uploaded: with cursor 41, order 41 shows true and order
  // 42 false. With no uploader the cursor is 0.
  j["uploaded"] = order.ID <= cursor;
  return j;
}

void SendErrorDetails(httplib::Response& res, int status, std::string_view error, std::string_view details) {
  SendJson(res, status, Json{{"error", error}, {"details", details}});
}

void processOrder(const PrintEnv& env, ServiceRegistry& services, BackgroundTasks& background,
                  const httplib::Request& req, httplib::Response& res) {
  auto request = DecodeOrderRequest(req.body);
  // A decode failure is a 400, with the decoder's message in "details".
  if (!request) return SendErrorDetails(res, 400, "Invalid request format", request.error().message);
  // The uploader is loaded once here and passed on as it is, which may be null.
  auto order = PlaceOrder(env, *request, services.order_uploader.load(), background);
  if (!order) return SendErrorDetails(res, 500, "Failed to process order", order.error().message);
  // Keys in sorted order, as every one-off answer; the order keeps its own.
  OrderedJson body;
  // The keys are inserted alphabetically because OrderedJson writes them in insertion order.
  body["message"] = "Order processed successfully";
  body["order"] = ToJson(*order);
  body["order_id"] = order->ID;
  body["success"] = true;
  SendJson(res, 201, body);
}

void getOrders(const PrintEnv& env, httplib::Response& res) {
  auto orders = OrderService(OrdersDbPath(env.root)).GetOrders();
  if (!orders) return SendErrorDetails(res, 500, "Failed to retrieve orders", orders.error().message);
  // The list starts as null and only becomes an array on the first push_back. When the store
  // yields no list, or an empty one, "orders" is therefore null and count is 0.
  OrderedJson list = nullptr;
  std::size_t count = 0;
  if (*orders) {
    for (const auto& o : **orders) list.push_back(ToJson(o));
    count = (*orders)->size();
  }
  OrderedJson body;
  body["count"] = count;
  body["orders"] = std::move(list);
  body["success"] = true;
  SendJson(res, 200, body);
}

void getOrdersStatus(const PrintEnv& env, ServiceRegistry& services, httplib::Response& res) {
  auto orders = OrderService(OrdersDbPath(env.root)).GetOrders();
  // Unlike getOrders, this error carries no details.
  if (!orders) return SendError(res, 500, "Failed to retrieve orders");
  auto uploader = services.order_uploader.load();
  // The upload state is read once per request, so every order is compared with the same cursor.
  std::int64_t cursor = uploader ? uploader->loadState().LastUploadedID : 0;
  // Starts as an empty array, so the staff screen gets [] rather than null when there are no
  // orders.
  OrderedJson list = OrderedJson::array();
  if (*orders) {
    for (const auto& o : **orders) list.push_back(OrderStatusItem(o, cursor));
  }
  OrderedJson body;
  body["kioskNumber"] = ConfiguredKioskNumber(env.root);
  body["orders"] = std::move(list);
  SendJson(res, 200, body);
}

void getOrder(const PrintEnv& env, const httplib::Request& req, httplib::Response& res) {
  // matches[1] is the segment captured by ([^/]+). ParseInt64 must accept it, so "/api/orders/abc"
  // gets a 400.
  auto id = ParseInt64(req.matches[1].str());
  if (!id) return SendErrorDetails(res, 400, "Invalid order ID", "Order ID must be a number");
  auto order = OrderService(OrdersDbPath(env.root)).GetOrder(*id);
  // Not-found is recognised by comparing the error text with kOrderNotFound; any other failure
  // falls through to the 500 below.
  if (!order && order.error().message == kOrderNotFound) {
    return SendErrorDetails(res, 404, "Order not found", "No order found with the specified ID");
  }
  if (!order) return SendErrorDetails(res, 500, "Failed to retrieve order", order.error().message);
  OrderedJson body;
  body["order"] = ToJson(*order);
  // The product is attached only when its details are found; otherwise the key is left out.
  if (auto product = GetProductDetails(env.root, order->ProductID)) body["product"] = ToJson(*product);
  body["success"] = true;
  SendJson(res, 200, body);
}

}  // namespace

void SetupOrderRoutes(httplib::Server& server, const PrintEnv& env, std::shared_ptr<ServiceRegistry> services,
                      std::shared_ptr<BackgroundTasks> background) {
  // LocalOnly sits inside Post, so a refused request still runs the Marked wrapper and counts as
  // matched.
  Post(server, "/api/process-order",
       LocalOnly([env, services, background](const httplib::Request& req, httplib::Response& res) {
         processOrder(env, *services, *background, req, res);
       }));
  Get(server, "/api/orders",
      LocalOnly([env](const httplib::Request&, httplib::Response& res) { getOrders(env, res); }));
  // Before the id route, so that "status" is never read as an id.
  Get(server, "/api/orders/status", LocalOnly([env, services](const httplib::Request&, httplib::Response& res) {
        getOrdersStatus(env, *services, res);
      }));
  // Print kiosks on the network fetch orders here.
  Get(server, R"(/api/orders/([^/]+))",
      [env](const httplib::Request& req, httplib::Response& res) { getOrder(env, req, res); });
}

}  // namespace zuno
