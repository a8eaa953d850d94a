// Receipts drawn by escpos-render must scan: every code a receipt carries is
// decoded from the picture by zbarimg.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "services/printing/receipt.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// The product carries an SKU and a 12-digit EAN; the barcode type chooses how the receipt's
// reference code is drawn.
std::string ManifestWith(std::string_view barcode_type) {
  return std::string(R"({"version":"1","id":"00000000-0000-0000-0000-000000000001","barcodeType":")") +
         std::string(barcode_type) + R"(",
    "categories":[{"id":"11111111-1111-1111-1111-111111111111","name":"Mugs","price":9.5}],
    "products":[{"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"11111111-1111-1111-1111-111111111111",
                 "sku":"MUG-1","ean":"501234567890"}]})";
}

// Prints the receipt of order 42 on kiosk 3, renders it and returns zbarimg's findings.
std::string ScanReceipt(std::string_view barcode_type) {
  test::TempDir dir;
  dir.Write("resources/manifest.json", ManifestWith(barcode_type));
  auto product = GetProductDetails(dir.path(), "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa");
  EXPECT_TRUE(product);
  std::string bin = (dir.path() / "receipt.bin").string(), png = (dir.path() / "receipt.png").string();
  {
    // The printer is destroyed at the end of this block, before the renderer reads the file it
    // wrote.
    auto printer = NewThermalPrinter(bin);
    EXPECT_TRUE(PrintReceipt(*printer, dir.path(), Order{.ID = 42}, *product, 3,
                             {.barcodeType = std::string(barcode_type)}));
  }
  // ZUNO_ESCPOS_RENDER is a macro naming the renderer executable; the margin gives the scanner
  // quiet space around each code.
  auto rendered = RunCommand({ZUNO_ESCPOS_RENDER, "--margin", "24", bin, png});
  EXPECT_TRUE(rendered && rendered->exit_code == 0) << (rendered ? rendered->err : rendered.error().message);
  auto scanned = RunCommand({"zbarimg", "--quiet", png});
  EXPECT_TRUE(scanned) << scanned.error().message;
  // On failure an empty string is returned, so the substring checks in the calling test fail as
  // well.
  return scanned ? scanned->out : "";
}

TEST(ReceiptScanTest, QrCodeArtworkBarcodeAndEan13TillBarcode) {
  std::string found = ScanReceipt("qr");
  // The artwork code carries the same 03-0042 reference that is printed as the order reference for
  // kiosk 3 and order 42.
  EXPECT_THAT(found, testing::HasSubstr("QR-Code:03-0042\n"));
  EXPECT_THAT(found, testing::HasSubstr("EAN-13:5012345678900\n"));  // check digit appended
}

TEST(ReceiptScanTest, Code128ArtworkBarcode) {
  EXPECT_THAT(ScanReceipt("code128"), testing::HasSubstr("CODE-128:03-0042\n"));
}

TEST(EscPosRenderTest, RefusesBytesItDoesNotKnow) {
  test::TempDir dir;
  // The first escape sequence takes bytes 0 and 1, "Hello\n" takes 2 to 7, and the second escape
  // starts at offset 8, where the renderer is expected to stop.
  auto bin = dir.Write("bad.bin", "\x1b\x40Hello\n\x1b\x74\x10");
  auto r = RunCommand({ZUNO_ESCPOS_RENDER, bin.string(), (dir.path() / "out.png").string()});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 1);
  EXPECT_THAT(r->err, testing::HasSubstr("unsupported command 1B 74 at offset 8"));
  // A refused input produces no output file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
}

}  // namespace
}  // namespace zuno
