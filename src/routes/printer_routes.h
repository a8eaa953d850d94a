#pragma once
// The printer routes of the setup screen: GET /api/printers.

#include <httplib.h>

#include "services/printing/printer_detection.h"

namespace zuno {

void SetupPrinterRoutes(httplib::Server& server, const DeviceTree& devices);

}  // namespace zuno
