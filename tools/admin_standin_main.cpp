// zuno-admin-standin: a small ZunoAdmin for the demo and for trying a kiosk.
//
//   zuno-admin-standin --catalogue DIR [--port 8090] [--host 127.0.0.1]
//                      [--site demo-site] [--api-key demo-key]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "admin_standin.h"

// Parses flag and value pairs, then serves the catalogue on the calling thread until the server
// stops. Flags are read in pairs, so a trailing flag without a value is ignored. An unknown flag
// exits with 2, as does a missing catalogue or a port that atoi turns into zero or less, e.g.
// "--port abc". The banner is flushed before Listen blocks, and a failed listen exits with 1.
int main(int argc, char** argv) {
  zuno::standin::AdminStandin::Options options;
  std::string host = "127.0.0.1";
  int port = 8090;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--catalogue") options.catalogue = value;
    else if (flag == "--port") port = std::atoi(value.c_str());
    else if (flag == "--host") host = value;
    else if (flag == "--site") options.site_id = value;
    else if (flag == "--api-key") options.api_key = value;
    else {
      std::fprintf(stderr, "zuno-admin-standin: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (options.catalogue.empty() || port <= 0) {
    std::fputs("usage: zuno-admin-standin --catalogue DIR [--port N] [--host H] [--site ID] [--api-key KEY]\n",
               stderr);
    return 2;
  }
  zuno::standin::AdminStandin standin(options);
  std::printf("ZunoAdmin stand-in on http://%s:%d (site %s), catalogue %s\n", host.c_str(), port,
              options.site_id.c_str(), options.catalogue.c_str());
  std::fflush(stdout);
  if (!standin.Listen(host, port)) {
    std::fprintf(stderr, "zuno-admin-standin: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  return 0;
}
