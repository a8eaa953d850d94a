/*
 * Builds the announced base URL from the first non-loopback IPv4 address, in the order the lister
 * returns them, with port 8080 fixed.
 */
#include "services/catalogue/local_address.h"

namespace zuno {

std::string GetLocalAddress(const InterfaceLister& lister) {
  auto addresses = lister();
  // A failed listing gives the same "" as having no suitable address.
  if (!addresses) return "";
  for (const auto& a : *addresses) {
    if (a.IsIPv4() && !a.IsLoopback()) return "http://" + a.IPv4Text() + ":8080";
  }
  return "";
}

}  // namespace zuno
