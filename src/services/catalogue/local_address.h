#pragma once
// The base URL this kiosk announces to ZunoAdmin in X-Kiosk-Address.

#include <string>

#include "platform/net_interfaces.h"

namespace zuno {

// "http://<first non-loopback IPv4 address>:8080", or "" when there is none
// or the interfaces cannot be listed. Computed afresh at every call.
std::string GetLocalAddress(const InterfaceLister& lister = ListInterfaceAddresses);

}  // namespace zuno
