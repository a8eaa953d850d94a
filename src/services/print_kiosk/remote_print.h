#pragma once
// Printing another kiosk's order on this print kiosk: receipt, photo, and a
// print report for ZunoAdmin.

#include <memory>
#include <string_view>

#include "platform/error.h"
#include "services/orders/order.h"
#include "services/orders/print_status_service.h"
#include "services/printing/print_env.h"
#include "services/printing/product_details.h"

namespace zuno {

struct PrintOrderRequest {
  Order order;
  ProductForReceipt product;
  int kioskNumber = 0;  // the order kiosk holding the order; 0 for none
};

// `order` and `product` must be present and not null.
Result<PrintOrderRequest> DecodePrintOrderRequest(std::string_view body);

// Never fails: printer problems are logged. A report is queued for a kiosk
// number above 0 when there is a print-status service.
void PrintRemoteOrder(const PrintEnv& env, const PrintOrderRequest& request,
                      const std::shared_ptr<PrintStatusUploadService>& print_status);

}  // namespace zuno
