#pragma once
// A scriptable ZunoAdmin for tests: records every request and answers each
// method and path as the test says (status, body, delay, dropped connection).

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace zuno::test {

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
};

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
  bool drop = false;  // send `body`, then close the connection before the promised end
};

class FakeAdmin {
 public:
  FakeAdmin();
  ~FakeAdmin();

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Every later request with this method and exact path gets `answer`.
  void On(const std::string& method, const std::string& path, ScriptedAnswer answer);
  // The answer chosen per request, for answers that depend on the body.
  using Responder = std::function<ScriptedAnswer(const RecordedRequest&)>;
  void On(const std::string& method, const std::string& path, Responder responder);
  std::vector<RecordedRequest> Requests() const;

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, Responder> answers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace zuno::test
