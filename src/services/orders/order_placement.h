#pragma once
// Placing an order from the touch screen: store it, print its receipt and
// photo, and send it to ZunoAdmin in the background.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/background_tasks.h"
#include "platform/error.h"
#include "services/orders/order.h"
#include "services/orders/order_upload_service.h"
#include "services/printing/print_env.h"

namespace zuno {

struct OrderRequest {
  std::string ProductID;
  std::optional<std::vector<std::string>> CustomizedText;
  std::string CustomerName;
};

// A JSON object with a non-empty product_id; other members are ignored.
Result<OrderRequest> DecodeOrderRequest(std::string_view body);

// Fails only when the order cannot be stored; printing problems are logged.
// The upload runs on `background` when there is an uploader.
Result<Order> PlaceOrder(const PrintEnv& env, const OrderRequest& request,
                         std::shared_ptr<OrderUploadService> uploader, BackgroundTasks& background);

}  // namespace zuno
