/*
 * Tests the receipt printing path from manifest to printed bytes. Each fixture test writes a
 * manifest into a temporary root and prints an order through PrintOrderReceiptToPrinter into a
 * plain file. It then splits the bytes into ESC/POS tokens and compares them with a receipt built
 * by the Receipt helper. The fixture's dir is shared by SetManifest, WriteLogo, env and Print, so
 * a manifest must exist before a print. Other tests call the pieces directly: message wrapping,
 * order references, product lookup and a printer fed through a pipe that stops taking data.
 */
#include "services/printing/receipt.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/config/kiosk_config.h"
#include "support/escpos_tokens.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using test::EscPosTokens;
using testing::ElementsAreArray;
using Tokens = std::vector<std::string>;

constexpr const char* kMug = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa";        // SKU, 12-digit EAN
constexpr const char* kPrint = "bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb";      // no SKU, no EAN
constexpr const char* kPoster = "cccccccc-cccc-cccc-cccc-cccccccccccc";     // category at price 0
constexpr const char* kOrphan = "dddddddd-dddd-dddd-dddd-dddddddddddd";     // category missing
constexpr const char* kBadEan = "eeeeeeee-eeee-eeee-eeee-eeeeeeeeeeee";     // wrong check digit
constexpr const char* kGift = "ffffffff-ffff-ffff-ffff-ffffffffffff";       // parent without price

// The settings text is spliced between the name field and the categories, so any non-empty
// argument must be JSON members ending in a comma, as every caller passes them.
std::string ManifestJson(std::string_view receipt_settings) {
  return std::string(R"({"version":"1","id":"00000000-0000-0000-0000-000000000001","name":"Shop",)") +
         std::string(receipt_settings) + R"(
    "categories":[
      {"id":"11111111-1111-1111-1111-111111111111","name":"Drinkware","price":12.5},
      {"id":"22222222-2222-2222-2222-222222222222","parentId":"11111111-1111-1111-1111-111111111111","name":"Mugs"},
      {"id":"33333333-3333-3333-3333-333333333333","name":"Prints","price":4},
      {"id":"44444444-4444-4444-4444-444444444444","name":"Posters"},
      {"id":"55555555-5555-5555-5555-555555555555","name":"Gifts"},
      {"id":"66666666-6666-6666-6666-666666666666","parentId":"55555555-5555-5555-5555-555555555555","name":"Cards"}],
    "products":[
      {"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","categoryId":"22222222-2222-2222-2222-222222222222",
       "sku":"MUG-1","ean":"501234567890","productImage":"images/mug.png",
       "configureRegion":{"x":10,"y":20,"width":300,"height":80,"color":"#FF8000"}},
      {"id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","categoryId":"33333333-3333-3333-3333-333333333333"},
      {"id":"cccccccc-cccc-cccc-cccc-cccccccccccc","categoryId":"44444444-4444-4444-4444-444444444444"},
      {"id":"dddddddd-dddd-dddd-dddd-dddddddddddd","categoryId":"99999999-9999-9999-9999-999999999999"},
      {"id":"eeeeeeee-eeee-eeee-eeee-eeeeeeeeeeee","categoryId":"33333333-3333-3333-3333-333333333333",
       "ean":"5012345678901"},
      {"id":"ffffffff-ffff-ffff-ffff-ffffffffffff","categoryId":"66666666-6666-6666-6666-666666666666"}]})";
}

// The default id 42 shows up as the zero-padded "0042" in every expected order reference.
Order TestOrder(std::int64_t id = 42) {
  return Order{.ID = id, .ProductID = kMug, .CustomizedText = std::vector<std::string>{"Alex"}};
}

// Initialise ... order information, then the footer and cut, around `middle`.
Tokens Receipt(Tokens head, const std::string& image, const std::string& reference, Tokens info,
               Tokens till, const std::string& logo = "IMG 25x108") {
  // These two tokens are the bytes Initialize sends, the same ones checked byte for byte in the
  // thermal printer test.
  Tokens t = {"1B 40", "1B 37 64 02 00"};
  t.insert(t.end(), head.begin(), head.end());
  // The optional head, such as the collection message, comes before the centred artwork barcode
  // and the order reference line.
  t.insert(t.end(), {"1B 61 01", "Artwork Barcode:\n", image, "1B 61 01", "\n", "Order Ref: " + reference + "\n"});
  t.insert(t.end(), info.begin(), info.end());
  t.insert(t.end(), till.begin(), till.end());
  // The footer always ends with the logo raster, the fixed tagline, four blank lines and the same
  // cut command that Cut sends.
  t.insert(t.end(), {"1B 61 01", "\n", "\n", logo, "\n", "Powered by Zunora\n", "\n", "\n", "\n", "\n", "1D 56 01"});
  return t;
}

// The till section prints these labels before its barcode, and the unusable EAN test expects them
// alone, which shows that they are sent before the EAN is encoded.
const Tokens kTillLabels = {"1B 61 01", "\n", "\n", "1B 45 01", "TILL BARCODE:\n", "\n", "Qty: 1\n", "1B 45 00"};

class ReceiptTest : public testing::Test {
 protected:
  // Each call overwrites the manifest, so a loop can change the receipt settings per case in the
  // same directory.
  void SetManifest(std::string_view settings = "") { dir.Write("resources/manifest.json", ManifestJson(settings)); }

  // Prints through PrintOrderReceiptToPrinter into a file; returns its tokens.
  Tokens Print(const Order& order, const char* product, Status* status = nullptr) {
    auto out = dir.path() / "receipt.bin";
    Status st = PrintOrderReceiptToPrinter(env(), order, product, out.string());
    // With a status pointer the caller judges failure itself; otherwise a failure is only a
    // non-fatal expectation and the file is still tokenised.
    if (status) *status = st;
    else EXPECT_TRUE(st) << st.error().message;
    return EscPosTokens(test::ReadAll(out));
  }
  PrintEnv env() const { return PrintEnv{.root = dir.path()}; }

  void WriteLogo(const std::string& name, int width, int height) {
    // The logo is filled with opaque black.
    auto png = EncodePngBytes(Image::Filled(width, height, 0x000000FF));
    dir.Write("resources/" + name, std::string(png->begin(), png->end()));
  }

  test::TempDir dir;
};

// Kiosk 3 from the saved config and order 42 give "03-0042". The "qr" type gives a 48-byte by
// 384-row raster. The 12-digit EAN adds the till barcode and EAN line. The name printed is the
// parent's "Drinkware".
TEST_F(ReceiptTest, FullReceiptWithQrCodeCollectionMessageSkuAndTillBarcode) {
  SetManifest(R"("barcodeType":"qr","collectionMessage":"Please collect your order from the counter",)");
  ASSERT_TRUE(SaveConfig(dir.path(), KioskConfig{.APIKey = "k", .SiteID = "s", .KioskNumber = 3}));
  Tokens till = kTillLabels;
  till.insert(till.end(), {"IMG 51x120", "\n", "EAN: 501234567890\n"});
  EXPECT_THAT(Print(TestOrder(), kMug),
              ElementsAreArray(Receipt({"1B 61 01", "1B 21 38", "Please collect\n", "your order from\n",
                                        "the counter\n", "1B 21 00"},
                                       "IMG 48x384", "03-0042", {"SKU: MUG-1\n", "Drinkware\n"}, till)));
}

// The uppercase "QR" does not match, so the artwork barcode is the 51x100 raster rather than the
// QR one.
TEST_F(ReceiptTest, Code128UnlessTheTypeIsExactlyLowerCaseQr) {
  SetManifest(R"("barcodeType":"QR",)");
  // No configuration: kiosk 0. No SKU and no EAN: no SKU line, no till section.
  EXPECT_THAT(Print(TestOrder(12345), kPrint),
              ElementsAreArray(Receipt({}, "IMG 51x100", "00-12345", {"Prints\n"}, {})));
}

// Print still expects success: the bad check digit drops only the till barcode and EAN line,
// leaves a warning on stdout, and the rest of the receipt is unchanged.
TEST_F(ReceiptTest, UnusableEanEndsOnlyTheTillSection) {
  SetManifest();
  testing::internal::CaptureStdout();
  Tokens tokens = Print(TestOrder(), kBadEan);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_THAT(tokens, ElementsAreArray(Receipt({}, "IMG 51x100", "00-0042", {"Prints\n"}, kTillLabels)));
  EXPECT_THAT(log, testing::HasSubstr("Warning: Failed to print till barcode: failed to encode EAN: checksum mismatch\n"));
}

// Tokens two to five are the head section: alignment and size mode are sent and reset with no text
// between them, then the next section's alignment follows.
TEST_F(ReceiptTest, WhitespaceOnlyCollectionMessageSendsModesButNoLine) {
  SetManifest(R"("collectionMessage":" \t\n ",)");
  Tokens tokens = Print(TestOrder(), kPrint);
  EXPECT_THAT(Tokens(tokens.begin() + 2, tokens.begin() + 6),
              ElementsAreArray(Tokens{"1B 61 01", "1B 21 38", "1B 21 00", "1B 61 01"}));
}

// Wide logos are scaled to fit: 385x108 becomes 199x56, packed to 25 bytes per row. 400x216 halves
// to 200x108. A small 120x40 logo keeps its size (15 bytes per row). A missing file or a path
// leaving resources falls back to the 25x108 raster and logs a warning.
TEST_F(ReceiptTest, LogoRules) {
  WriteLogo("logos/wide.png", 385, 108);
  WriteLogo("logos/double.png", 400, 216);
  WriteLogo("logos/small.png", 120, 40);
  // The file sits in the root, outside resources, so "../outside.png" exists and fails only on the
  // path rule.
  dir.Write("outside.png", "");
  struct Case {
    std::string logo, image, warning;
  };
  const Case cases[] = {
      {"logos/wide.png", "IMG 25x56", ""},  // 385 x 108 scales to 199 x 56
      {"logos/double.png", "IMG 25x108", ""},
      {"logos/small.png", "IMG 15x40", ""},
      {"logos/missing.png", "IMG 25x108", "Warning: Failed to load logo resources/logos/missing.png: open "},
      {"../outside.png", "IMG 25x108",
       "Warning: Failed to load logo outside.png: path leaves the resources directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logo);
    // The manifest is rewritten per case, so each print sees only that case's logo.
    SetManifest(R"("receiptLogo":")" + c.logo + R"(",)");
    testing::internal::CaptureStdout();
    Tokens tokens = Print(TestOrder(), kPrint);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(tokens, ElementsAreArray(Receipt({}, "IMG 51x100", "00-0042", {"Prints\n"}, {}, c.image)));
    // A case without a warning must leave stdout entirely empty.
    if (c.warning.empty()) EXPECT_EQ(log, "");
    else EXPECT_THAT(log, testing::HasSubstr(c.warning));
  }
}

// The uppercase ID fails like an unknown one, so product lookup matches the lowercase ID exactly.
// The printer error wraps the open error with the path twice.
TEST_F(ReceiptTest, Failures) {
  SetManifest();
  const std::string missing_printer = (dir.path() / "no-such-dir" / "lp3").string();
  struct Case {
    std::string product, printer, error;
  };
  const Case cases[] = {
      {"99999999-0000-0000-0000-000000000000", "",
       "failed to get product details: product not found with ID: 99999999-0000-0000-0000-000000000000"},
      {"AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA", "",
       "failed to get product details: product not found with ID: AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"},
      {kMug, missing_printer,
       "failed to open printer " + missing_printer + ": failed to open printer device: open " + missing_printer +
           ": no such file or directory"},
  };
  for (const auto& c : cases) {
    // An empty printer field means the usual output file.
    std::string printer = c.printer.empty() ? (dir.path() / "receipt.bin").string() : c.printer;
    auto st = PrintOrderReceiptToPrinter(env(), TestOrder(), c.product, printer);
    ASSERT_FALSE(st) << c.product;
    EXPECT_EQ(st.error().message, c.error);
  }

  // The manifest is removed only after the loop, so every earlier case had one and failed for its
  // own reason.
  std::filesystem::remove(dir.path() / "resources/manifest.json");
  auto st = PrintOrderReceiptToPrinter(env(), TestOrder(), kMug, (dir.path() / "receipt.bin").string());
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message, testing::StartsWith("failed to get product details: failed to get manifest: "));
}

// The device patterns point into the temporary root. With no lp0 file there is no printer. Once
// the file exists it is picked up and order 7 prints as "00-0007".
TEST_F(ReceiptTest, DefaultPrinter) {
  SetManifest();
  PrintEnv e = env();
  e.devices.patterns = {(dir.path() / "dev/usb/lp*").string()};
  e.devices.usbmisc = dir.path() / "sys/class/usbmisc";
  auto none = PrintOrderReceipt(e, TestOrder(), kPrint);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "failed to get default printer: no thermal printer available");

  auto device = dir.Write("dev/usb/lp0", "");
  ASSERT_TRUE(PrintOrderReceipt(e, TestOrder(7), kPrint));
  EXPECT_THAT(EscPosTokens(test::ReadAll(device)), testing::Contains("Order Ref: 00-0007\n"));
}

// A printer that takes the first bytes of a job and then nothing more.
TEST_F(ReceiptTest, PrinterThatStopsTakingData) {
  SetManifest();
  auto product = GetProductDetails(dir.path(), kPrint);
  ASSERT_TRUE(product);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::fcntl(fds[1], F_SETPIPE_SZ, 8192);  // two pages: about 4 KiB before poll calls it full
  // The 50 ms timeout bounds how long a stalled write waits before the print fails.
  auto printer = NewThermalPrinter("/proc/self/fd/" + std::to_string(fds[1]), std::chrono::milliseconds(50));
  ASSERT_TRUE(printer);
  // Initialise and the label fit in the pipe; the 18 KiB QR raster does not.
  auto st = PrintReceipt(*printer, dir.path(), TestOrder(), *product, 3, {.barcodeType = "qr"});
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message, testing::StartsWith("failed to print artwork barcode: write "));
  EXPECT_THAT(st.error().message, testing::EndsWith("device stopped taking data"));

  // Nothing at all fits: initialise fails and the receipt stops there.
  auto again = PrintReceipt(*printer, dir.path(), TestOrder(), *product, 3, {});
  ASSERT_FALSE(again);
  EXPECT_THAT(again.error().message, testing::StartsWith("failed to initialize printer: write "));
  printer->Close();
  ::close(fds[0]);
  ::close(fds[1]);
}

// Runs of spaces, tabs and newlines collapse into one space. A word longer than a line stays whole
// on its own line. "Crème brûlée ok" is 15 characters but 18 bytes, and it still breaks before
// "ok", so width is counted in bytes.
TEST(CollectionMessageTest, Wrapping) {
  struct Case {
    std::string message;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Please collect your order from the counter", {"Please collect", "your order from", "the counter"}},
      {"Supercalifragilistic", {"Supercalifragilistic"}},  // 20 bytes, alone and unbroken
      {"a Supercalifragilistic b", {"a", "Supercalifragilistic", "b"}},
      {"  Thank\tyou\n\nso much  ", {"Thank you so", "much"}},
      {" \t\n", {}},
      {"Crème brûlée ok", {"Crème brûlée", "ok"}},  // 18 bytes, though only 15 characters
  };
  for (const auto& c : cases) EXPECT_EQ(WrapCollectionMessage(c.message), c.lines) << c.message;
}

// The kiosk number is padded to at least two digits and the order number to at least four; longer
// values are kept whole.
TEST(OrderReferenceTest, ZeroPadded) {
  EXPECT_EQ(OrderReference(3, 42), "03-0042");
  EXPECT_EQ(OrderReference(12, 12345), "12-12345");
  EXPECT_EQ(OrderReference(0, 12345), "00-12345");
  EXPECT_EQ(OrderReference(123, 1), "123-0001");
}

// Mug's category has no price, so its parent supplies name and price. Poster has no parent and
// keeps its own name at 0. An unknown category gives "Custom Product" at 0. Gift takes its
// parent's name although the parent has no price either.
TEST_F(ReceiptTest, ProductDetailsNameAndPrice) {
  SetManifest();
  struct Case {
    const char* id;
    std::string name;
    double price;
  };
  const Case cases[] = {
      {kMug, "Drinkware", 12.5},        // category at 0, parent's name and price
      {kPrint, "Prints", 4},            // category's own price
      {kPoster, "Posters", 0},          // price 0 and no parent
      {kOrphan, "Custom Product", 0},   // category missing
      {kGift, "Gifts", 0},              // the parent's name even when its price is 0
  };
  for (const auto& c : cases) {
    auto p = GetProductDetails(dir.path(), c.id);
    ASSERT_TRUE(p) << c.id;
    EXPECT_EQ(p->Name, c.name) << c.id;
    EXPECT_EQ(p->Price, c.price) << c.id;
  }
  auto mug = GetProductDetails(dir.path(), kMug);
  // The serialised product carries the resolved name and price rather than the category's own, in
  // the field order shown.
  EXPECT_EQ(ToJsonText(ToJson(*mug)),
            R"({"id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","name":"Drinkware","price":12.5,"sku":"MUG-1",)"
            R"("ean":"501234567890","productImage":"images/mug.png",)"
            R"("configureRegion":{"x":10,"y":20,"width":300,"height":80,"color":"#FF8000"}})");
}

}  // namespace
}  // namespace zuno
