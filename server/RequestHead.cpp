// Request heads after RFC 9112, with only the leniency it allows a server
// and real clients need: a bare LF ends a line, empty lines before the
// request line are skipped, an absolute-form target is taken.
#include "server/RequestHead.h"

#include <optional>

#include "engine/core/Ascii.h"

namespace quindle::server {
namespace {

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
  }
}

bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isTokenChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return eng::equalsAsciiNoCase(a, b); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// True if the comma-separated list holds `token` (any case).
bool listHas(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (equalsIgnoringCase(trim(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

HeadParse refused(int status, std::string reason) {
  HeadParse p;
  p.state = HeadParse::State::Refused;
  p.status = status;
  p.reason = std::move(reason);
  return p;
}

// Splits off one line, without its CRLF or LF. False at a CR that no LF
// follows, which could end a line for one reader and not for another.
bool nextLine(std::string_view& rest, std::string_view& line) {
  size_t lf = rest.find('\n');
  line = rest.substr(0, lf);
  rest.remove_prefix(lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.find('\r') == std::string_view::npos;
}

// Fills in the request line's part of `head`; a refusal when it is malformed.
std::optional<HeadParse> parseRequestLine(std::string_view line, RequestHead& head) {
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return refused(400, "malformed request line");
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!isToken(method)) return refused(400, "malformed method");
  if (target.empty()) return refused(400, "malformed target");
  for (char ch : target) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return refused(400, "malformed target");
  }
  // The absolute form, which a server must take: its path is what counts.
  if (equalsIgnoringCase(target.substr(0, 7), "http://") || equalsIgnoringCase(target.substr(0, 8), "https://")) {
    size_t authority = target.find("//") + 2;
    size_t path = target.find_first_of("/?", authority);
    if (path == std::string_view::npos || target[path] != '/') return refused(400, "malformed target");
    target.remove_prefix(path);
  }
  if (target.front() != '/') return refused(400, "malformed target");
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9')
    return refused(400, "malformed version");
  if (version[5] != '1') return refused(505, "only HTTP/1.x is served");
  head.method = method;
  head.target = target;
  head.http11 = version[7] >= '1';
  return std::nullopt;
}

}  // namespace

HeadParse parseRequestHead(std::string_view buffer, const HeadLimits& limits) {
  // Empty lines before a request (after a previous one's stray CRLF) are skipped.
  size_t start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
  std::string_view rest = buffer.substr(start);

  size_t firstLf = rest.find('\n');
  if (firstLf == std::string_view::npos ? rest.size() > limits.maxRequestLine : firstLf > limits.maxRequestLine)
    return refused(414, "request line too long");
  // The head ends at an empty line: LF LF, with a CR before either LF or not.
  size_t end = std::string_view::npos;
  for (size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n', lf + 1)) {
    size_t next = lf + 1;
    if (next < rest.size() && rest[next] == '\r') ++next;
    if (next < rest.size() && rest[next] == '\n') {
      end = next + 1;
      break;
    }
    if (lf > limits.maxHead) break;
  }
  // The empty lines before it count toward the head: the connection holds no
  // more than a head's worth, so a head pushed past it by them would never
  // come whole.
  if (end == std::string_view::npos) {
    if (start + rest.size() > limits.maxHead) return refused(431, "request head too large");
    // A NUL can be refused before the head is whole.
    if (rest.find('\0') != std::string_view::npos) return refused(400, "NUL in the request head");
    return HeadParse{};
  }
  if (start + end > limits.maxHead) return refused(431, "request head too large");

  HeadParse out;
  out.length = start + end;
  std::string_view head = rest.substr(0, end);
  if (head.find('\0') != std::string_view::npos) return refused(400, "NUL in the request head");

  std::string_view line;
  if (!nextLine(head, line)) return refused(400, "bare CR in the request head");
  if (auto refusal = parseRequestLine(line, out.head)) return *refusal;

  size_t hosts = 0, lengths = 0, lines = 0;
  bool chunked = false, closeAsked = false, keepAliveAsked = false;
  std::string_view length;
  while (nextLine(head, line)) {
    if (line.empty()) break;  // the blank line that ends the head
    if (++lines > limits.maxHeaderLines) return refused(431, "too many header lines");
    if (line.front() == ' ' || line.front() == '\t') return refused(400, "folded header line");
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return refused(400, "malformed header line");
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    for (char ch : value) {
      auto c = static_cast<unsigned char>(ch);
      if ((c < 0x20 && c != '\t') || c == 0x7F) return refused(400, "control character in a header");
    }
    if (equalsIgnoringCase(name, "host")) {
      ++hosts;
    } else if (equalsIgnoringCase(name, "content-length")) {
      ++lengths;
      length = value;
    } else if (equalsIgnoringCase(name, "transfer-encoding")) {
      chunked = true;
    } else if (equalsIgnoringCase(name, "connection")) {
      closeAsked = closeAsked || listHas(value, "close");
      keepAliveAsked = keepAliveAsked || listHas(value, "keep-alive");
    } else if (equalsIgnoringCase(name, "x-forwarded-for")) {
      if (!out.head.forwardedFor.empty()) out.head.forwardedFor += ',';
      out.head.forwardedFor += value;
    }
  }
  if (!line.empty()) return refused(400, "bare CR in the request head");
  if (hosts > 1 || (out.head.http11 && hosts == 0)) return refused(400, "HTTP/1.1 needs exactly one Host");
  if (lengths > 1 || (lengths == 1 && chunked)) return refused(400, "ambiguous body length");
  if (lengths == 1) {
    if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string_view::npos)
      return refused(400, "malformed Content-Length");
    out.head.hasBody = length.find_first_not_of('0') != std::string_view::npos;
  }
  out.head.hasBody = out.head.hasBody || chunked;
  out.head.keepAlive = out.head.http11 ? !closeAsked : keepAliveAsked && !closeAsked;
  out.state = HeadParse::State::Complete;
  return out;
}

}  // namespace quindle::server
