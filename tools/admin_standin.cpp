/*
 * Serves one catalogue directory as a site manifest plus file downloads, and keeps uploaded orders
 * in memory keyed by kioskOrderId. A pre-routing hook runs first for every route outside
 * /_standin/: it logs the request and may answer with an injected fault instead. The manifest is
 * rebuilt from a directory walk on each request, with file hashes cached. One mutex guards the
 * faults, the log, the orders and the cache.
 */
#include "admin_standin.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/file_responder.h"
#include "platform/paths.h"

namespace zuno::standin {

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: a content fingerprint, which is all the kiosk compares.
std::string Fnv1a(const fs::path& file) {
  // Returns "" when the file cannot be opened; otherwise 16 zero-padded hex digits, read in 64 KiB
  // chunks.
  std::uint64_t h = 1469598103934665603ull;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return "";
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
  }
  std::fclose(f);
  return fmt::format("{:016x}", h);
}

void SendJsonText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "application/json");
}

}  // namespace

AdminStandin::AdminStandin(Options options) : options_(std::move(options)) { Routes(); }

AdminStandin::~AdminStandin() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

int AdminStandin::Start(const std::string& host, int port) {
  // Port 0 binds any free port and returns it; an explicit port returns itself on success, or -1
  // on failure.
  int bound = port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) return -1;
  base_url_ = fmt::format("http://{}:{}", host, bound);
  // Start returns only once the accept loop runs, so a stop() from the destructor right after
  // Start still takes effect.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
  return bound;
}

bool AdminStandin::Listen(const std::string& host, int port) {
  // A wildcard bind address is advertised as loopback, so download URLs stay connectable from this
  // host.
  base_url_ = fmt::format("http://{}:{}", host == "0.0.0.0" ? "127.0.0.1" : host, port);
  return server_.listen(host, port);
}

void AdminStandin::SetFault(const std::string& path, Fault fault) {
  std::lock_guard lock(mu_);
  faults_[path] = fault;
}

void AdminStandin::ClearFaults() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

std::vector<Seen> AdminStandin::Requests() const {
  std::lock_guard lock(mu_);
  return seen_;
}

std::string AdminStandin::Hash(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  auto mtime = fs::last_write_time(file, ec);
  {
    std::lock_guard lock(mu_);
    auto it = hashes_.find(file.string());
    // A cached hash is reused only when both size and mtime match, so a rewritten file is hashed
    // again.
    if (it != hashes_.end() && it->second.size == size && it->second.mtime == mtime) return it->second.hash;
  }
  // Hashing runs outside the lock so other requests are not held up; two concurrent misses may
  // both hash, and the later store wins.
  std::string hash = Fnv1a(file);
  std::lock_guard lock(mu_);
  hashes_[file.string()] = {size, mtime, hash};
  return hash;
}

OrderedJson AdminStandin::Manifest() {
  auto text = ReadFile(options_.catalogue / "manifest.json");
  // Parsing without exceptions turns a malformed file into a discarded value, and the next line
  // replaces it with an empty object, as it does for a missing file.
  OrderedJson m = text ? OrderedJson::parse(*text, nullptr, false) : OrderedJson::object();
  if (!m.is_object()) m = OrderedJson::object();
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(options_.catalogue, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), options_.catalogue).generic_string();
    // Only the top-level manifest.json is excluded; a file with that name in a subdirectory
    // becomes an asset.
    if (rel != "manifest.json") paths.push_back(rel);
  }
  std::sort(paths.begin(), paths.end());
  OrderedJson assets = OrderedJson::array();
  std::string all;
  for (const auto& rel : paths) {
    fs::path file = options_.catalogue / rel;
    std::string hash = Hash(file);
    // E.g. files a.png and b/c.txt give "a.png=<hash>;b/c.txt=<hash>;", so adding, removing,
    // renaming or changing any asset changes this string.
    all += rel + "=" + hash + ";";
    // Download links are absolute only after Start or Listen has set base_url_; before that they
    // begin with "/files/".
    assets.push_back({{"path", rel},
                      {"hash", hash},
                      {"size", fs::file_size(file, ec)},
                      {"downloadUrl", base_url_ + "/files/" + rel}});
  }
  // A non-empty string version in manifest.json is kept; otherwise one is made from the first
  // eight digits of manifest.json's own hash and the hash of the asset string. With no
  // manifest.json that digest is empty, so the version starts with "-".
  if (!m.contains("version") || !m["version"].is_string() || m["version"].get<std::string>().empty()) {
    std::string digest = Fnv1a(options_.catalogue / "manifest.json");
    m["version"] = fmt::format("{}-{:x}", digest.substr(0, 8), std::hash<std::string>{}(all));
  }
  m["assets"] = std::move(assets);
  return m;
}

bool AdminStandin::ApplyFault(const httplib::Request& req, httplib::Response& res) {
  Fault fault;
  {
    std::lock_guard lock(mu_);
    // Every request that reaches here is logged before the fault lookup, whether or not a fault
    // applies.
    seen_.push_back({req.method, req.path, req.get_header_value("X-API-Key"), req.get_header_value("X-Kiosk-Address"),
                     req.get_header_value("X-Kiosk-Version"), req.body});
    auto it = faults_.find(req.path);
    if (it == faults_.end()) return false;
    fault = it->second;
  }
  // The sleep happens after the lock is released, so a delayed path does not stall logging for
  // other requests.
  if (fault.delay.count() > 0) std::this_thread::sleep_for(fault.delay);
  if (fault.drop) {
    res.status = 200;
    // Drop promises 1 MiB, writes 512 KiB, then returns false so that the connection closes
    // mid-body.
    res.set_content_provider(1 << 20, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
      std::string half(1 << 19, 'x');
      sink.write(half.data(), half.size());
      return false;  // close before the promised end
    });
    return true;
  }
  if (fault.status != 0) {
    SendJsonText(res, fault.status, R"({"error":"injected fault"})");
    return true;
  }
  // A fault with only a delay falls through, so the normal handler answers late; a fault with no
  // status, delay or drop has no effect.
  return false;
}

bool AdminStandin::Authorized(const httplib::Request& req, httplib::Response& res) const {
  if (options_.api_key.empty() || req.get_header_value("X-API-Key") == options_.api_key) return true;
  SendJsonText(res, 401, R"({"error":"invalid API key"})");
  return false;
}

void AdminStandin::Routes() {
  // Headers and body go out in separate writes; without this each file waits on a delayed ACK.
  server_.set_tcp_nodelay(true);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.path.starts_with("/_standin/")) return httplib::Server::HandlerResponse::Unhandled;
    return ApplyFault(req, res) ? httplib::Server::HandlerResponse::Handled
                                : httplib::Server::HandlerResponse::Unhandled;
  });

  server_.Get(R"(/api/kiosk/manifest/([^/]+)/version)", [this](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(req, res)) return;
    // A site id other than the configured one gets 404 before any manifest is built.
    if (req.matches[1] != options_.site_id) return SendJsonText(res, 404, R"({"error":"unknown site"})");
    OrderedJson m = Manifest();
    SendJsonText(res, 200, OrderedJson{{"version", m["version"]}, {"assetCount", m["assets"].size()}}.dump());
  });
  server_.Get(R"(/api/kiosk/manifest/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(req, res)) return;
    if (req.matches[1] != options_.site_id) return SendJsonText(res, 404, R"({"error":"unknown site"})");
    SendJsonText(res, 200, Manifest().dump());
  });
  server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    auto file = ResolveBelow(options_.catalogue, req.matches[1].str());
    if (!file) return SendJsonText(res, 404, R"({"error":"no such file"})");
    ServeFile(req, res, *file);
  });
  server_.Post("/api/kiosk/heartbeat", [this](const httplib::Request& req, httplib::Response& res) {
    if (Authorized(req, res)) SendJsonText(res, 200, R"({"status":"ok"})");
  });
  server_.Post("/api/kiosk/orders", [this](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(req, res)) return;
    Json body = Json::parse(req.body, nullptr, false);
    // A body that is not an object with an "orders" array is rejected whole with 400.
    if (!body.is_object() || !body["orders"].is_array()) return SendJsonText(res, 400, R"({"error":"bad body"})");
    int received = 0, duplicates = 0;
    std::lock_guard lock(mu_);
    for (const auto& o : body["orders"]) {
      // Entries without an integer kioskOrderId are skipped and counted in neither total.
      if (!o.is_object() || !o["kioskOrderId"].is_number_integer()) continue;
      ++received;
      // emplace keeps the first order stored under an id, so a resent order counts as a duplicate
      // and does not replace it.
      duplicates += !orders_.emplace(o["kioskOrderId"].get<std::int64_t>(), o).second;
    }
    SendJsonText(res, 200, Json{{"received", received}, {"duplicates", duplicates}}.dump());
  });
  server_.Post("/api/kiosk/orders/print-status", [this](const httplib::Request& req, httplib::Response& res) {
    if (Authorized(req, res)) SendJsonText(res, 200, R"({"status":"ok"})");
  });
  server_.Get(R"(/api/kiosk/orders/(-?\d+)/(-?\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (!Authorized(req, res)) return;
    std::lock_guard lock(mu_);
    // Only the second number is looked up as the order id; the first is not checked.
    auto it = orders_.find(std::stoll(req.matches[2]));
    if (it == orders_.end()) return SendJsonText(res, 404, R"({"error":"order not found"})");
    SendJsonText(res, 200, it->second.dump());
  });
  // Registration and leaving the fleet answer simply for now.
  server_.Post("/api/kiosk/register", [](const httplib::Request&, httplib::Response& res) {
    SendJsonText(res, 201, R"({"authKey":"standin-auth-key","status":"pending"})");
  });
  server_.Get(R"(/api/kiosk/register/([^/]+)/status)", [](const httplib::Request&, httplib::Response& res) {
    SendJsonText(res, 200, R"({"status":"pending"})");
  });
  server_.Post("/api/kiosk/deregister", [](const httplib::Request&, httplib::Response& res) {
    SendJsonText(res, 200, R"({"status":"ok"})");
  });

  server_.Get("/_standin/requests", [this](const httplib::Request&, httplib::Response& res) {
    Json list = Json::array();
    for (const auto& s : Requests()) {
      list.push_back({{"method", s.method}, {"path", s.path}, {"apiKey", s.api_key},
                      {"kioskAddress", s.kiosk_address}, {"kioskVersion", s.kiosk_version}, {"body", s.body}});
    }
    SendJsonText(res, 200, list.dump());
  });
  server_.Post("/_standin/faults", [this](const httplib::Request& req, httplib::Response& res) {
    Json f = Json::parse(req.body, nullptr, false);
    if (!f.is_object() || !f["path"].is_string()) return SendJsonText(res, 400, R"({"error":"path required"})");
    // Missing fields take defaults (status 0, no delay, no drop); a later fault for the same path
    // replaces the earlier one.
    SetFault(f["path"], Fault{f.value("status", 0), std::chrono::milliseconds(f.value("delayMs", 0)),
                              f.value("drop", false)});
    SendJsonText(res, 200, R"({"status":"ok"})");
  });
  server_.Delete("/_standin/faults", [this](const httplib::Request&, httplib::Response& res) {
    ClearFaults();
    SendJsonText(res, 200, R"({"status":"ok"})");
  });
}

}  // namespace zuno::standin
