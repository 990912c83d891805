// Log lines on stderr.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace quindle::server {

void logLine(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  // One fprintf per line: stdio locks the stream per call, so lines from
  // several threads never interleave.
  std::fprintf(stderr, "%s quindle-server: %s\n", stamp, text);
}

}  // namespace quindle::server
