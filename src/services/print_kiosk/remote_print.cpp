/*
 * Decodes a print request sent by another kiosk and prints it here: a receipt on the first ready
 * thermal printer, a photo on the photo printer, and a print report queued for ZunoAdmin.
 * PrintRemoteOrder runs the three steps in that order, and each goes ahead whatever the previous
 * one did, since failures are only logged.
 */
#include "services/print_kiosk/remote_print.h"

#include "platform/log.h"
#include "services/printing/photo_print.h"
#include "services/printing/printer_detection.h"
#include "services/printing/receipt.h"

namespace zuno {

Result<PrintOrderRequest> DecodePrintOrderRequest(std::string_view body) {
  auto doc = ParseJson(body);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("print request: expected an object, got " + DescribeJsonValue(*doc));
  // A missing key and a JSON null are treated alike: both give nullptr.
  auto member = [&](const char* key) -> const Json* {
    auto it = doc->find(key);
    return it == doc->end() || it->is_null() ? nullptr : &*it;
  };
  const Json* order = member("order");
  const Json* product = member("product");
  if (!order || !product) return Fail("print request: order and product are required");
  PrintOrderRequest request;
  auto decoded_order = DecodeOrder(*order);
  if (!decoded_order) return std::unexpected(decoded_order.error());
  auto decoded_product = DecodeProductForReceipt(*product);
  if (!decoded_product) return std::unexpected(decoded_product.error());
  request.order = std::move(*decoded_order);
  request.product = std::move(*decoded_product);
  // Order and product errors are reported before any kioskNumber error.
  JsonFields f(*doc, "print request");
  f.Int("kioskNumber", request.kioskNumber);
  if (f.error()) return std::unexpected(*f.error());
  return request;
}

void PrintRemoteOrder(const PrintEnv& env, const PrintOrderRequest& request,
                      const std::shared_ptr<PrintStatusUploadService>& print_status) {
  // No printer, or one that cannot be opened: no receipt, and nothing to say.
  if (auto thermal = GetThermalPrinter(env.devices)) {
    ReceiptSettings settings = ReceiptSettingsFromManifest(env.root);
    if (auto printer = NewThermalPrinter(thermal->Name)) {
      Status st = PrintReceipt(*printer, env.root, request.order, request.product, request.kioskNumber, settings);
      // The printer is closed whether or not printing succeeded, before the result is checked.
      printer->Close();
      if (!st) Logf("Info: Failed to print receipt - {}", st.error().message);
    }
  }
  if (auto st = PrintOrderPhotoWithProduct(env, request.order, request.product); !st) {
    Logf("Info: Skipping photo printing - {}", st.error().message);
  }
  // The report is queued even when the receipt or photo failed or was skipped; a kiosk number of 0
  // or below queues nothing.
  if (request.kioskNumber > 0 && print_status) print_status->QueuePrintStatus(request.kioskNumber, request.order.ID);
}

}  // namespace zuno
