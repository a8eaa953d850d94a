/*
 * Runs an httplib server on a loopback port in a background thread and sends GET, POST, PUT and
 * DELETE on every path to Handle. Handle logs each request and answers from a table keyed by
 * method and exact path. The mutex guards that table and the log, which the test thread and the
 * server threads both use. The constructor returns only once the server is running, and the
 * destructor stops it and joins the thread.
 */
#include "support/fake_admin.h"

#include <stdexcept>

namespace zuno::test {

std::string RecordedRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

FakeAdmin::FakeAdmin() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server_.Get(".*", handle);
  server_.Post(".*", handle);
  server_.Put(".*", handle);
  server_.Delete(".*", handle);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the fake admin");
  // The constructor waits until the server reports running, so url() can take requests as soon as
  // it returns.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
}

FakeAdmin::~FakeAdmin() {
  server_.stop();
  thread_.join();
}

// A fixed answer is wrapped in a responder that returns a copy of it on every request.
void FakeAdmin::On(const std::string& method, const std::string& path, ScriptedAnswer answer) {
  On(method, path, [answer](const RecordedRequest&) { return answer; });
}

void FakeAdmin::On(const std::string& method, const std::string& path, Responder responder) {
  std::lock_guard lock(mu_);
  // Scripting the same method and path again replaces the earlier responder.
  answers_[{method, path}] = std::move(responder);
}

std::vector<RecordedRequest> FakeAdmin::Requests() const {
  std::lock_guard lock(mu_);
  // Returns a copy, so the test can inspect the log while the server keeps appending.
  return requests_;
}

void FakeAdmin::Handle(const httplib::Request& req, httplib::Response& res) {
  // A method and path with nothing scripted get this 404 JSON answer.
  ScriptedAnswer answer{404, R"({"error":"not scripted"})"};
  RecordedRequest seen{req.method, req.path, req.headers, req.body};
  Responder responder;
  {
    std::lock_guard lock(mu_);
    // Requests are logged before the lookup, so unscripted ones are recorded too.
    requests_.push_back(seen);
    if (auto it = answers_.find({req.method, req.path}); it != answers_.end()) responder = it->second;
  }
  // The responder runs after the lock is released, so it can take its time without blocking other
  // requests.
  if (responder) answer = responder(seen);
  // The delay comes after the request is logged, so a test can see it recorded while the answer is
  // still pending.
  if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
  res.status = answer.status;
  if (answer.drop) {
    // Promise more than is sent, send the body, then close: a transfer cut short.
    res.set_content_provider(answer.body.size() + 1024, answer.content_type,
                             [body = answer.body](std::size_t, std::size_t, httplib::DataSink& sink) {
                               if (!body.empty()) sink.write(body.data(), body.size());
                               return false;
                             });
    return;
  }
  res.set_content(answer.body, answer.content_type);
}

}  // namespace zuno::test
