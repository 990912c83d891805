// The head of one HTTP/1.x request, parsed strictly: whatever a client of
// ours never sends (a NUL or other control byte anywhere, a header line
// without a name, folded lines, HTTP/1.1 without exactly one Host, two
// lengths) is refused, never guessed at, so that no two readings of one
// request can differ.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quindle::server {

struct HeadLimits {
  size_t maxRequestLine = 8192;  // longer: 414
  size_t maxHead = 16384;        // request line and header lines; longer: 431
  size_t maxHeaderLines = 64;    // more: 431
};

struct RequestHead {
  std::string_view method;
  std::string_view target;   // origin-form: path and query as sent
  bool http11 = false;       // HTTP/1.1 (or a later 1.x); else HTTP/1.0
  bool keepAlive = false;    // the client asked to keep the connection, or did not ask to close it
  bool hasBody = false;      // a non-zero Content-Length or any Transfer-Encoding
  std::string forwardedFor;  // the X-Forwarded-For lines, joined by ","
};

struct HeadParse {
  enum class State { Incomplete, Complete, Refused };
  State state = State::Incomplete;
  size_t length = 0;  // bytes of the head, its blank line included (Complete)
  RequestHead head;   // views into the parsed buffer (Complete)
  int status = 0;     // Refused: the answer's status and reason
  std::string reason;
};

// Parses the head at the start of `buffer`: Incomplete while its blank line
// has not arrived and no limit is passed yet.
HeadParse parseRequestHead(std::string_view buffer, const HeadLimits& limits);

}  // namespace quindle::server
