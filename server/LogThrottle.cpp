// The throttle of repeated failure lines.
#include "server/LogThrottle.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "server/Clock.h"
#include "server/Log.h"

namespace quindle::server {
namespace {

// Distinct causes remembered at once; past that they are told as one, so a
// flood of ever different texts still makes one line a second.
constexpr size_t kMaxCauses = 256;
constexpr const char* kOtherCauses = "other failures";
// A cause quiet this long is forgotten; its next line comes at once anyway.
constexpr int64_t kForgetSeconds = 60;

}  // namespace

LogThrottle::LogThrottle(Seconds clock, Sink sink) : clock_(std::move(clock)), sink_(std::move(sink)) {}

std::string LogThrottle::counted(const std::string& cause, int64_t n) {
  if (n == 0) return cause;
  return cause + " (and " + std::to_string(n) + " more like it since the last such line)";
}

void LogThrottle::note(const std::string& cause) {
  int64_t now = clock_();
  std::string line;
  {
    std::lock_guard lock(mu_);
    auto it = causes_.find(cause);
    if (it == causes_.end()) {
      if (causes_.size() >= kMaxCauses) {
        std::string other = kOtherCauses;
        if (!causes_.count(other)) causes_.erase(causes_.begin());
        it = causes_.try_emplace(std::move(other)).first;
      } else {
        it = causes_.try_emplace(cause).first;
        it->second.second = now - 1;
      }
    }
    Cause& c = it->second;
    if (c.second >= now) {
      ++c.untold;
      return;
    }
    line = counted(it->first, c.untold);
    c.second = now;
    c.untold = 0;
  }
  sink_(line);
}

void LogThrottle::flush() {
  int64_t now = clock_();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mu_);
    for (auto it = causes_.begin(); it != causes_.end();) {
      Cause& c = it->second;
      if (c.second < now && c.untold > 0) {
        lines.push_back(counted(it->first, c.untold - 1));
        c.untold = 0;
        c.second = now;
      }
      if (c.untold == 0 && now - c.second > kForgetSeconds) it = causes_.erase(it);
      else
        ++it;
    }
  }
  for (const auto& l : lines) sink_(l);
}

namespace {

LogThrottle& failureLog() {
  static LogThrottle throttle(unixNow, [](const std::string& line) { logLine("%s", line.c_str()); });
  return throttle;
}

}  // namespace

void logFailure(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  failureLog().note(text);
}

void flushFailureLog() { failureLog().flush(); }

}  // namespace quindle::server
