// Lines about failures that repeat (storage down, a disk full): one line a
// second for each cause however often it happens, the first at once and the
// rest counted into the next line of that cause, so an outage cannot flood
// the log while every failure is still accounted for. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quindle::server {

class LogThrottle {
 public:
  using Seconds = std::function<int64_t()>;
  using Sink = std::function<void(const std::string&)>;
  LogThrottle(Seconds clock, Sink sink);

  // `cause` is the whole line: two lines that differ are two causes.
  void note(const std::string& cause);
  // Writes the counts still untold of causes whose second has passed; run
  // now and then so the last of an outage is told even when nothing follows.
  void flush();

 private:
  struct Cause {
    int64_t second = 0;
    int64_t untold = 0;
  };
  static std::string counted(const std::string& cause, int64_t n);

  Seconds clock_;
  Sink sink_;
  std::mutex mu_;
  std::unordered_map<std::string, Cause> causes_;
};

// The log's own throttle (Log.h): on the wall clock, into logLine.
[[gnu::format(printf, 1, 2)]] void logFailure(const char* fmt, ...);
void flushFailureLog();

}  // namespace quindle::server
