#pragma once
// The HTTP engine: request log, recovery, the web-client middleware and the
// route table in its order.

#include <httplib.h>

#include "app.h"

namespace zuno {

// Largest request body accepted before decoding.
inline constexpr std::size_t kMaxRequestBody = 1 << 20;

void ConfigureEngine(httplib::Server& server, App& app);

// Binds a configured engine to host:port (0: any free port) and returns the
// port, or -1 with errno set. The listen queue is widened from the HTTP
// engine's 5, which made clients connecting in a burst wait a second for a
// SYN retransmit.
int BindEngine(httplib::Server& server, const std::string& host, int port);

// "YYYY/MM/DD HH:MM:SS" in local time, the stamp of log lines.
std::string LocalTimestamp();

}  // namespace zuno
