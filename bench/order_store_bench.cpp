// 8 writers storing 250 orders each in one order database: orders per second,
// the slowest single store, and whether every order was stored.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "services/orders/order_service.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  // The writer count and orders per writer default to 8 x 250 = 2000.
  const int writers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int each = argc > 2 ? std::atoi(argv[2]) : 250;
  char dir_template[] = "/tmp/zunokiosk-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(dir_template);
  // One store object is shared by every writer thread, so `CreateOrder` is called on it
  // concurrently.
  zuno::OrderService store(zuno::OrdersDbPath(dir));

  std::atomic<int> failures{0};
  std::vector<double> slowest(writers, 0);
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    // `w` is taken by value so each thread updates only its own `slowest` slot.
    threads.emplace_back([&, w] {
      for (int i = 0; i < each; ++i) {
        auto t0 = Clock::now();
        auto order = store.CreateOrder("9b2f3c4d-0000-4000-8000-000000000001",
                                       std::vector<std::string>{"Happy birthday", "Sam"}, "Sam");
        // This is the time of one `CreateOrder` call, whether it succeeded or not.
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        slowest[w] = std::max(slowest[w], ms);
        if (!order) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The orders are read back only after every writer has joined. A failed or empty read counts as
  // 0.
  auto stored = store.GetOrders();
  std::size_t count = stored && *stored ? (*stored)->size() : 0;
  std::printf("placed %d, stored %zu, failed %d\n", writers * each, count, failures.load());
  std::printf("%.0f orders/s over %.2f s; slowest store %.1f ms\n", writers * each / seconds, seconds,
              *std::max_element(slowest.begin(), slowest.end()));
  std::filesystem::remove_all(dir);
  // The exit code is 0 only when every placed order was stored and none failed.
  return count == std::size_t(writers * each) && failures == 0 ? 0 : 1;
}
