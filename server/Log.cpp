// The log, on stderr or in a file of its own with one old generation kept.
#include "server/Log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/core/Utf8.h"

namespace quindle::server {
namespace {

struct LogFile {
  std::mutex mu;
  std::string path;
  size_t maxBytes = 0;
  size_t written = 0;
  std::FILE* file = nullptr;
};

LogFile& logFile() {
  static LogFile f;
  return f;
}

}  // namespace

bool openLog(const std::string& path, size_t maxBytes) {
  LogFile& f = logFile();
  std::lock_guard lock(f.mu);
  if (f.file) std::fclose(f.file);
  f.file = nullptr;
  f.path = path;
  f.maxBytes = maxBytes;
  if (path.empty()) return true;
  f.file = std::fopen(path.c_str(), "ae");
  if (!f.file) return false;
  struct stat st {};
  f.written = fstat(fileno(f.file), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  return true;
}

void closeLog() { openLog("", 0); }

void logLine(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // Names, ids and errors may hold what a client sent: its control bytes are
  // written out, so no request can forge a log line or drive a terminal.
  const std::string line = eng::escapeControls(text);
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);

  LogFile& f = logFile();
  std::lock_guard lock(f.mu);
  if (!f.file) {
    std::fprintf(stderr, "%s quindle-server: %s\n", stamp, line.c_str());
    return;
  }
  if (f.written >= f.maxBytes) {
    std::fclose(f.file);
    std::string old = f.path + ".1";
    std::rename(f.path.c_str(), old.c_str());
    f.file = std::fopen(f.path.c_str(), "ae");
    f.written = 0;
    if (!f.file) {
      std::fprintf(stderr, "%s quindle-server: cannot start a new log file %s; logging here\n", stamp, f.path.c_str());
      std::fprintf(stderr, "%s quindle-server: %s\n", stamp, line.c_str());
      return;
    }
  }
  int n = std::fprintf(f.file, "%s quindle-server: %s\n", stamp, line.c_str());
  std::fflush(f.file);
  if (n > 0) f.written += static_cast<size_t>(n);
}

}  // namespace quindle::server
