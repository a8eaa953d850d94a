#pragma once
// Photo prints on the Citizen CX-02 through CUPS. A kiosk without that queue
// simply prints no photos.

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/error.h"
#include "services/orders/order.h"
#include "services/printing/print_env.h"
#include "services/printing/product_details.h"

namespace zuno {

// CUPS knows the "CitizenCX02" queue (lpstat -p CitizenCX02).
bool isPhotoPrinterAvailable(const CommandRunner& run);
// Submits a job file with lp and logs CUPS's request id.
Status printPhoto(const CommandRunner& run, const std::string& path);

// Looks the product up in the catalogue; a product without image or region is an error.
Status PrintOrderPhoto(const PrintEnv& env, const Order& order, std::string_view product_id);
// For products described by another kiosk; a product without image or region prints nothing.
Status PrintOrderPhotoWithProduct(const PrintEnv& env, const Order& order, const ProductForReceipt& product);

}  // namespace zuno
