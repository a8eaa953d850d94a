#include "routes/printer_routes.h"

#include "routes/http.h"

namespace zuno {

namespace {

void getPrinters(const DeviceTree& devices, httplib::Response& res) {
  SendJson(res, 200, PrinterListJson(DetectPrinters(devices)));
}

}  // namespace

void SetupPrinterRoutes(httplib::Server& server, const DeviceTree& devices) {
  Get(server, "/api/printers", LocalOnly([devices](const httplib::Request&, httplib::Response& res) {
        getPrinters(devices, res);
      }));
  // The test prints and the network receipt join here.
}

}  // namespace zuno
