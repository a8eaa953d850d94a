#pragma once
// The order receipt: collection message, artwork barcode (the order
// reference), order details, till barcode and footer, on a thermal printer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "services/orders/order.h"
#include "services/printing/print_env.h"
#include "services/printing/product_details.h"
#include "services/printing/thermal_printer.h"

namespace zuno {

// The catalogue's receipt settings, read from the manifest at every print.
struct ReceiptSettings {
  std::string barcodeType;        // "qr" selects a QR code, anything else Code 128
  std::string collectionMessage;  // none: no such section
  std::string receiptLogo;        // relative to resources/; none: the built-in logo
};

ReceiptSettings ReceiptSettingsOf(const Manifest& manifest);
// From the stored manifest; all empty when it cannot be read.
ReceiptSettings ReceiptSettingsFromManifest(const std::filesystem::path& root);

// "03-0042": the kiosk number and the order id, zero-padded.
std::string OrderReference(int kiosk_number, std::int64_t order_id);

// Words at white space, greedily joined into lines of at most 16 bytes; a
// longer word stands alone.
std::vector<std::string> WrapCollectionMessage(std::string_view message);

// Prints on the first ready thermal printer.
Status PrintOrderReceipt(const PrintEnv& env, const Order& order, std::string_view product_id);
Status PrintOrderReceiptToPrinter(const PrintEnv& env, const Order& order, std::string_view product_id,
                                  const std::string& printer_path);

// The whole receipt on an open printer. Fails only when the printer cannot be
// initialised or the artwork barcode cannot be printed; the rest is logged.
Status PrintReceipt(ThermalPrinter& printer, const std::filesystem::path& root, const Order& order,
                    const ProductForReceipt& product, int kiosk_number, const ReceiptSettings& settings);

}  // namespace zuno
