/*
 * Routes a print kiosk's screen uses to find and print orders held by order kiosks, and to list
 * those kiosks. Lookup parses both query parameters as integers, then asks LookupOrder with the
 * current health service. Printing decodes the body and hands it to PrintRemoteOrder with the
 * print status service. Listing joins the manifest's order kiosks with the health statuses by
 * kiosk number.
 */
#include "routes/print_kiosk_routes.h"

#include "platform/numbers.h"
#include "routes/http.h"
#include "services/health/kiosk_health_service.h"
#include "services/print_kiosk/order_lookup.h"
#include "services/print_kiosk/remote_print.h"

namespace zuno {

namespace {

void lookupOrder(const PrintEnv& env, ServiceRegistry& services, const httplib::Request& req,
                 httplib::Response& res) {
  std::string kiosk = req.get_param_value("kiosk"), order = req.get_param_value("order");
  // get_param_value returns "" for a missing key, so a missing parameter and an empty one are
  // treated alike.
  if (kiosk.empty() || order.empty()) return SendError(res, 400, "kiosk and order query parameters are required");
  auto kiosk_number = ParseInt64(kiosk);
  if (!kiosk_number) return SendError(res, 400, "invalid kiosk number");
  auto order_id = ParseInt64(order);
  if (!order_id) return SendError(res, 400, "invalid order ID");
  auto health = services.kiosk_health.load();
  // health.get() is null when no health service is loaded, and LookupOrder receives that null.
  auto found = LookupOrder(env.root, health.get(), *kiosk_number, *order_id);
  // LookupOrder's errors carry their own HTTP status and text, which are passed on unchanged.
  if (!found) return SendError(res, found.error().http_status, found.error().error);
  SendJson(res, 200, ToJson(*found));
}

void printOrder(const PrintEnv& env, ServiceRegistry& services, const httplib::Request& req,
                httplib::Response& res) {
  auto request = DecodePrintOrderRequest(req.body);
  if (!request) return SendError(res, 400, "invalid request body");
  // The success reply is sent once PrintRemoteOrder returns.
  PrintRemoteOrder(env, *request, services.print_status.load());
  SendJson(res, 200, Json{{"success", true}, {"message", "Order printed successfully"}});
}

void listKiosks(const PrintEnv& env, ServiceRegistry& services, httplib::Response& res) {
  auto manifest = GetManifest(env.root);
  if (!manifest) return SendError(res, 500, "failed to load manifest");
  auto health = services.kiosk_health.load();
  // With no health service the map is empty, so every kiosk shows offline and not on the same
  // subnet.
  auto statuses = health ? health->GetHealthStatuses() : std::map<int, KioskHealthStatus>{};
  OrderedJson list = OrderedJson::array();
  for (const auto& kiosk : manifest->OrderKiosks) {
    auto it = statuses.find(kiosk.KioskNumber);
    OrderedJson entry;
    entry["kioskNumber"] = kiosk.KioskNumber;
    entry["address"] = kiosk.Address;
    // A kiosk missing from statuses counts as offline. With kiosks 1 and 2 and a status only for
    // 1, kiosk 2 gets false for both flags.
    entry["online"] = it != statuses.end() && it->second.Reachable;
    entry["sameSubnet"] = it != statuses.end() && it->second.SameSubnet;
    list.push_back(std::move(entry));
  }
  // The answer is a top-level array in the manifest's order.
  SendJson(res, 200, list);
}

}  // namespace

void SetupPrintKioskRoutes(httplib::Server& server, const PrintEnv& env, std::shared_ptr<ServiceRegistry> services) {
  Get(server, "/api/lookup-order", LocalOnly([env, services](const httplib::Request& req, httplib::Response& res) {
        lookupOrder(env, *services, req, res);
      }));
  Post(server, "/api/print-order", LocalOnly([env, services](const httplib::Request& req, httplib::Response& res) {
         printOrder(env, *services, req, res);
       }));
  Get(server, "/api/kiosks", LocalOnly([env, services](const httplib::Request&, httplib::Response& res) {
        listKiosks(env, *services, res);
      }));
}

}  // namespace zuno
