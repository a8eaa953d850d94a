// Printing benchmarks.
//   printing_bench photo ROOT IMAGE TEXT [RUNS]
//     composes one photo job (decode the JPEG under ROOT/resources, fit and
//     draw TEXT in a 1500 x 300 region, encode the PNG job file); with RUNS > 1
//     also prints the median time of one job done in this process.
//   printing_bench receipt [RUNS]
//     builds a full receipt's bytes (QR code, EAN-13, built-in logo) into a
//     file and prints the median time of one receipt.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "services/printing/photo_composite.h"
#include "services/printing/receipt.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double MedianMs(int runs, F&& job) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    job();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

int Photo(int argc, char** argv) {
  if (argc < 5) return 2;
  std::filesystem::path root = argv[2];
  std::string image = argv[3], text = argv[4];
  int runs = argc > 5 ? std::atoi(argv[5]) : 1;
  zuno::Region region{150, 800, 1500, 300, "#FF8000"};
  auto job = [&] {
    auto path = zuno::CompositeProductImage(root, image, region, text, region.Color);
    if (!path) {
      std::fprintf(stderr, "%s\n", path.error().message.c_str());
      std::exit(1);
    }
    return *path;
  };
  if (runs <= 1) {
    std::printf("%s\n", job().c_str());
    return 0;
  }
  std::printf("photo job in-process: %.1f ms (median of %d)\n", MedianMs(runs, job), runs);
  return 0;
}

int Receipt(int argc, char** argv) {
  int runs = argc > 2 ? std::atoi(argv[2]) : 1000;
  char dir_template[] = "/tmp/zunokiosk-bench-XXXXXX";
  std::filesystem::path root = ::mkdtemp(dir_template);
  zuno::ProductForReceipt product{.ID = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa", .Name = "Mugs", .Price = 9.5,
                                  .Sku = "MUG-1", .Ean = "501234567890"};
  zuno::ReceiptSettings settings{.barcodeType = "qr", .collectionMessage = "Please collect your order from the counter"};
  zuno::Order order{.ID = 42};
  std::string out = (root / "receipt.bin").string();
  double ms = MedianMs(runs, [&] {
    auto printer = zuno::NewThermalPrinter(out);
    if (!printer || !zuno::PrintReceipt(*printer, root, order, product, 3, settings)) std::exit(1);
  });
  std::printf("receipt bytes (QR, EAN-13, logo; %ju bytes): %.3f ms (median of %d; goal < 2 ms)\n",
              std::uintmax_t(std::filesystem::file_size(out)), ms, runs);
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "photo") return Photo(argc, argv);
  if (mode == "receipt") return Receipt(argc, argv);
  std::fputs("usage: printing_bench photo ROOT IMAGE TEXT [RUNS] | receipt [RUNS]\n", stderr);
  return 2;
}
