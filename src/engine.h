#pragma once
// The HTTP engine: request log, recovery, the web-client middleware and the
// route table in its order.

#include <httplib.h>

#include "app.h"

namespace zuno {

// Largest request body accepted before decoding.
inline constexpr std::size_t kMaxRequestBody = 1 << 20;

void ConfigureEngine(httplib::Server& server, App& app);

// "YYYY/MM/DD HH:MM:SS" in local time, the stamp of log lines.
std::string LocalTimestamp();

}  // namespace zuno
