// One line per event on stderr, with a UTC timestamp. Safe from any thread.
#pragma once

namespace quindle::server {

[[gnu::format(printf, 1, 2)]] void logLine(const char* fmt, ...);

}  // namespace quindle::server
