/*
 * Prints an order's personalised photo on the CUPS queue named by kQueue. Both entry points first
 * check with lpstat that the queue exists and return success without printing when it does not.
 * They differ in where the product comes from and in whether a product lacking an image or region
 * is an error. ComposeJob draws the text on the product image into a job file, and SubmitAndRemove
 * sends that file with lp and deletes it afterwards.
 */
#include "services/printing/photo_print.h"

#include <filesystem>

#include "platform/log.h"
#include "platform/text.h"
#include "services/printing/photo_composite.h"

namespace zuno {

namespace {

constexpr const char* kQueue = "CitizenCX02";

// A region of width 0 counts as no region, the same as an absent one.
bool HasRegion(const ProductForReceipt& p) { return p.ConfigureRegion && p.ConfigureRegion->Width != 0; }

// The first personalisation line, or the customer's name when there is none.
std::string PhotoText(const Order& order) {
  // An empty first line falls back to the customer's name even when later lines hold text.
  if (order.CustomizedText && !order.CustomizedText->empty() && !order.CustomizedText->front().empty()) {
    return order.CustomizedText->front();
  }
  return order.CustomerName;
}

// The job file for the order's text on the product's image.
Result<std::string> ComposeJob(const PrintEnv& env, const Order& order, const ProductForReceipt& product) {
  const Region& region = *product.ConfigureRegion;
  // An empty region colour means black.
  std::string color = region.Color.empty() ? "#000000" : region.Color;
  auto job = CompositeProductImage(env.root, product.ProductImage, region, PhotoText(order), color);
  if (!job) return Fail("failed to composite image", job.error());
  return job;
}

// The job file is removed whether lp took it or not.
Status SubmitAndRemove(const PrintEnv& env, const std::string& job) {
  Status printed = printPhoto(env.run, job);
  std::error_code ignored;
  // A removal error is ignored, so the print result is what gets returned.
  std::filesystem::remove(job, ignored);
  return printed;
}

}  // namespace

bool isPhotoPrinterAvailable(const CommandRunner& run) {
  auto result = run({"lpstat", "-p", kQueue}, {.merge_output = true});
  // Exit status 0 is not enough: the merged output must also name the queue.
  return result && result->exit_code == 0 && result->out.find(kQueue) != std::string::npos;
}

Status printPhoto(const CommandRunner& run, const std::string& path) {
  auto result = run({"lp", "-d", kQueue, "-o", "PageSize=w288h432", "-o", "StpImageType=Photo", path},
                    {.merge_output = true});
  if (!result) return Fail("lp command failed: " + result.error().message + ", output: ");
  if (result->exit_code != 0) {
    return Fail("lp command failed: exit status " + std::to_string(result->exit_code) +
                ", output: " + result->out);
  }
  Logf("Photo print job submitted: {}", TrimSpace(result->out));
  return {};
}

Status PrintOrderPhoto(const PrintEnv& env, const Order& order, std::string_view product_id) {
  // A missing photo printer is not an error; nothing is printed.
  if (!isPhotoPrinterAvailable(env.run)) return {};
  auto product = GetProductDetails(env.root, product_id);
  if (!product) return Fail("failed to get product details", product.error());
  if (product->ProductImage.empty()) return Fail("product has no image");
  if (!HasRegion(*product)) return Fail("product has no configure region");
  auto job = ComposeJob(env, order, *product);
  if (!job) return std::unexpected(job.error());
  if (auto printed = SubmitAndRemove(env, *job); !printed) return Fail("failed to print photo", printed.error());
  return {};
}

Status PrintOrderPhotoWithProduct(const PrintEnv& env, const Order& order, const ProductForReceipt& product) {
  if (!isPhotoPrinterAvailable(env.run)) return {};
  // Unlike PrintOrderPhoto, a missing image or region is a silent success here.
  if (product.ProductImage.empty() || !HasRegion(product)) return {};
  auto job = ComposeJob(env, order, product);
  if (!job) return std::unexpected(job.error());
  // lp errors are returned as they are, without the "failed to print photo" wrapper that
  // PrintOrderPhoto adds.
  return SubmitAndRemove(env, *job);
}

}  // namespace zuno
