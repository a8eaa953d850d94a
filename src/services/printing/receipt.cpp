/*
 * Lays out and prints the order receipt on a ThermalPrinter. PrintOrderReceipt finds a printer.
 * PrintOrderReceiptToPrinter reads the manifest once for both the product and the ReceiptSettings,
 * opens the device and hands everything to PrintReceipt. PrintReceipt emits the sections top to
 * bottom through the print helpers and then cuts. Each helper sets centred alignment itself and
 * restores any text mode it changed, so a skipped section does not disturb the next.
 */
#include "services/printing/receipt.h"

#include <fmt/format.h>

#include "platform/embedded_files.h"
#include "platform/log.h"
#include "services/config/kiosk_config.h"
#include "services/printing/barcodes.h"
#include "services/printing/resource_image.h"

namespace zuno {

namespace {

constexpr std::size_t kCollectionLineBytes = 16;
constexpr int kLogoMaxWidth = 200;

void printCollectionMessage(ThermalPrinter& p, std::string_view message) {
  p.Send(escpos::kAlignCenter);
  p.Send(escpos::kModeLarge);
  // Large mode stays on while the message prints in lines of at most kCollectionLineBytes. Normal
  // mode is restored afterwards so later sections print at normal size.
  for (const auto& line : WrapCollectionMessage(message)) p.PrintText(line + "\n");
  p.Send(escpos::kModeNormal);
}

Status printArtworkBarcode(ThermalPrinter& p, const std::string& reference, std::string_view barcode_type) {
  p.Send(escpos::kAlignCenter);
  p.PrintText("Artwork Barcode:\n");
  // Both images are 384 dots wide; the Code 128 one is 80 dots tall.
  auto image = barcode_type == "qr" ? GenerateQRCodeImage(reference, 384)
                                    : GenerateCode128Image(reference, 384, 80);
  if (!image) return std::unexpected(image.error());
  return p.PrintBitmap(*image);
}

void printOrderInfo(ThermalPrinter& p, const std::string& reference, const ProductForReceipt& product) {
  p.Send(escpos::kAlignCenter);
  p.LineFeed(1);
  p.PrintText("Order Ref: " + reference + "\n");
  if (!product.Sku.empty()) p.PrintText("SKU: " + product.Sku + "\n");
  p.PrintText(product.Name + "\n");
}

Status printTillBarcode(ThermalPrinter& p, const std::string& ean) {
  p.Send(escpos::kAlignCenter);
  p.LineFeed(2);
  p.Send(escpos::kBoldOn);
  p.PrintText("TILL BARCODE:\n");
  p.LineFeed(1);
  p.PrintText("Qty: 1\n");
  p.Send(escpos::kBoldOff);
  auto image = GenerateEAN13Image(ean, 384, 100);
  if (!image) return std::unexpected(image.error());
  if (auto st = p.PrintBitmap(*image); !st) return st;
  p.LineFeed(1);
  p.PrintText("EAN: " + ean + "\n");
  return {};
}

// The built-in logo, decoded once.
const std::optional<Image>& BuiltInLogo() {
  // A function-local static is initialised once even with concurrent callers; a missing or
  // undecodable embedded file leaves it empty for the life of the process.
  static const std::optional<Image> logo = []() -> std::optional<Image> {
    auto bytes = EmbeddedFile("images/receipt-logo.png");
    if (!bytes) return std::nullopt;
    auto img = DecodeImage({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!img) return std::nullopt;
    return std::move(*img);
  }();
  return logo;
}

// The catalogue's logo when it names one that loads, else the built-in one.
std::optional<Image> ReceiptLogo(const std::filesystem::path& root, const std::string& logo_path) {
  if (!logo_path.empty()) {
    auto img = LoadResourceImage(root, logo_path);
    if (img) return std::move(*img);
    Logf("Warning: Failed to load logo {}: {}", ResourceDisplayPath(logo_path), img.error().message);
  }
  // Returned by value, so the caller gets a copy it may resize without touching the cached logo.
  return BuiltInLogo();
}

void printFooter(ThermalPrinter& p, const std::filesystem::path& root, const std::string& logo_path) {
  p.Send(escpos::kAlignCenter);
  p.LineFeed(2);
  if (auto logo = ReceiptLogo(root, logo_path)) {
    // Only wider logos are shrunk, keeping the aspect ratio: 600 by 150 gives a factor of 1/3 and
    // prints at 200 by 50.
    if (logo->width > kLogoMaxWidth) {
      double factor = double(kLogoMaxWidth) / logo->width;
      *logo = resizeImage(*logo, int(logo->width * factor), int(logo->height * factor));
    }
    // A logo that fails to print is logged and the footer carries on.
    if (auto st = p.PrintBitmap(*logo); !st) Logf("Warning: Failed to print logo: {}", st.error().message);
    p.LineFeed(1);
  }
  p.PrintText("Powered by Zunora\n");
  p.LineFeed(4);
}

}  // namespace

ReceiptSettings ReceiptSettingsOf(const Manifest& m) { return {m.BarcodeType, m.CollectionMessage, m.ReceiptLogo}; }

ReceiptSettings ReceiptSettingsFromManifest(const std::filesystem::path& root) {
  auto m = GetManifest(root);
  // A manifest that cannot be read gives all-empty settings: Code 128, no collection message and
  // the built-in logo.
  return m ? ReceiptSettingsOf(*m) : ReceiptSettings{};
}

std::string OrderReference(int kiosk_number, std::int64_t order_id) {
  // Padding is a minimum width, so 123 and 12345 give 123-12345 without truncation.
  return fmt::format("{:02d}-{:04d}", kiosk_number, order_id);
}

std::vector<std::string> WrapCollectionMessage(std::string_view message) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  // Example: "Please collect at the counter" gives "Please collect" (14 bytes); adding "at" would
  // make 17, so it opens a new line, which ends as "at the counter" (14).
  while ((i = message.find_first_not_of(kSpace, i)) != std::string_view::npos) {
    std::size_t end = std::min(message.find_first_of(kSpace, i), message.size());
    std::string_view word = message.substr(i, end - i);
    i = end;
    // The line.empty() test lets a word longer than 16 bytes stand alone instead of pushing an
    // empty line first.
    if (!line.empty() && line.size() + 1 + word.size() > kCollectionLineBytes) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  // Empty or all-white-space input yields no lines.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

Status PrintReceipt(ThermalPrinter& p, const std::filesystem::path& root, const Order& order,
                    const ProductForReceipt& product, int kiosk_number, const ReceiptSettings& settings) {
  // Initialize comes first so that ESC @ resets any modes left from an earlier job before any
  // section prints.
  if (auto st = p.Initialize(); !st) return Fail("failed to initialize printer", st.error());
  std::string reference = OrderReference(kiosk_number, order.ID);
  if (!settings.collectionMessage.empty()) printCollectionMessage(p, settings.collectionMessage);
  if (auto st = printArtworkBarcode(p, reference, settings.barcodeType); !st) {
    return Fail("failed to print artwork barcode", st.error());
  }
  printOrderInfo(p, reference, product);
  // The till barcode prints only for a product with an EAN. Its failure, like the cut's, is logged
  // rather than returned.
  if (!product.Ean.empty()) {
    if (auto st = printTillBarcode(p, product.Ean); !st) {
      Logf("Warning: Failed to print till barcode: {}", st.error().message);
    }
  }
  printFooter(p, root, settings.receiptLogo);
  if (auto st = p.Cut(); !st) {
    Logf("Warning: Cut command failed (printer may not support cutting): {}", st.error().message);
  }
  return {};
}

Status PrintOrderReceiptToPrinter(const PrintEnv& env, const Order& order, std::string_view product_id,
                                  const std::string& printer_path) {
  // One read of the manifest serves the product and the receipt settings.
  auto manifest = GetManifest(env.root);
  if (!manifest) return Fail("failed to get product details: failed to get manifest", manifest.error());
  auto product = ProductDetailsFrom(*manifest, product_id);
  if (!product) return Fail("failed to get product details", product.error());
  int kiosk_number = ConfiguredKioskNumber(env.root);
  ReceiptSettings settings = ReceiptSettingsOf(*manifest);
  // The printer is opened only after the lookups succeed, so the device lock is held just for
  // printing.
  auto printer = NewThermalPrinter(printer_path);
  if (!printer) return Fail("failed to open printer " + printer_path, printer.error());
  Status st = PrintReceipt(*printer, env.root, order, *product, kiosk_number, settings);
  // Close releases the device lock at once; its own status does not change the result returned.
  printer->Close();
  return st;
}

Status PrintOrderReceipt(const PrintEnv& env, const Order& order, std::string_view product_id) {
  // Detection and opening are separate steps: PrintOrderReceiptToPrinter opens the detected
  // device's path afresh.
  auto printer = GetThermalPrinter(env.devices);
  if (!printer) return Fail("failed to get default printer", printer.error());
  return PrintOrderReceiptToPrinter(env, order, product_id, printer->Name);
}

}  // namespace zuno
