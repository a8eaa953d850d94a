// One catalogue sync of the kiosk data directory ROOT against a ZunoAdmin at
// URL: prints its time and counts. bench/catalogue_sync.sh drives it.
//   sync_bench ROOT URL SITE KEY

#include <chrono>
#include <cstdio>

#include "services/catalogue/sync_service.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: sync_bench ROOT URL SITE KEY\n", stderr);
    return 2;
  }
  zuno::SyncService sync(argv[1], zuno::ClientSettings{{argv[2], argv[4], argv[3]}, std::chrono::seconds(30)},
                         [] { return zuno::Result<std::vector<zuno::InterfaceAddress>>(std::vector<zuno::InterfaceAddress>{}); });
  auto t0 = std::chrono::steady_clock::now();
  zuno::SyncResult r = sync.Sync();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.1f ms: %d assets, %d downloaded, %zu failed%s%s\n", ms, r.AssetsTotal, r.AssetsUpdated,
              r.AssetsFailed.size(), r.Error ? ", error: " : "", r.Error ? r.Error->message.c_str() : "");
  return r.Success && r.AssetsFailed.empty() ? 0 : 1;
}
