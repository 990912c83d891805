// One line per event, with a UTC timestamp: on stderr, or in a file of the
// server's own that starts anew (the old one kept as FILE.1) once it passes
// its size, so the log never holds more than twice that. Safe from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace quindle::server {

// Sends the log to `path` ("" for stderr); false, with the log left on
// stderr, when the file cannot be opened.
bool openLog(const std::string& path, size_t maxBytes);
void closeLog();

[[gnu::format(printf, 1, 2)]] void logLine(const char* fmt, ...);

}  // namespace quindle::server
