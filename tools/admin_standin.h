#pragma once
// A small stand-in for ZunoAdmin, for the demo, tests and benchmarks. It
// serves one site's catalogue from a directory (manifest.json without assets,
// plus the files below it, each listed as an asset with a content hash and a
// download URL), takes heartbeats, order uploads and print reports, answers
// order lookups from the orders it received, records every request, and can
// be told to fail a path (a status, a delay, a connection dropped mid-body).
//
// Control routes: GET /_standin/requests, POST /_standin/faults
// {"path","status","delayMs","drop"}, DELETE /_standin/faults.

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/json.h"

namespace zuno::standin {

struct Fault {
  int status = 0;  // 0: answer normally (after the delay)
  std::chrono::milliseconds delay{0};
  bool drop = false;  // promise a longer body than is sent, then close
};

struct Seen {
  std::string method, path, api_key, kiosk_address, kiosk_version, body;
};

class AdminStandin {
 public:
  struct Options {
    std::filesystem::path catalogue;
    std::string site_id = "demo-site";
    std::string api_key = "demo-key";  // "" accepts any key
  };
  explicit AdminStandin(Options options);
  ~AdminStandin();

  // Binds host:port (0: any free port) and serves on a thread of its own.
  int Start(const std::string& host = "127.0.0.1", int port = 0);
  // Serves on the calling thread until stopped.
  bool Listen(const std::string& host, int port);
  std::string url() const { return base_url_; }

  void SetFault(const std::string& path, Fault fault);
  void ClearFaults();
  std::vector<Seen> Requests() const;
  // The catalogue's manifest with its assets, as the kiosk fetches it.
  OrderedJson Manifest();

 private:
  void Routes();
  bool ApplyFault(const httplib::Request& req, httplib::Response& res);
  bool Authorized(const httplib::Request& req, httplib::Response& res) const;
  std::string Hash(const std::filesystem::path& file);

  Options options_;
  httplib::Server server_;
  std::thread thread_;
  std::string base_url_;
  mutable std::mutex mu_;
  std::map<std::string, Fault> faults_;
  std::vector<Seen> seen_;
  std::map<std::int64_t, Json> orders_;  // by kioskOrderId
  struct CachedHash {
    std::uintmax_t size;
    std::filesystem::file_time_type mtime;
    std::string hash;
  };
  std::map<std::string, CachedHash> hashes_;
};

}  // namespace zuno::standin
