// Service URLs.
#include "server/ServiceUrl.h"

#include <algorithm>

#include "server/Query.h"

namespace quindle::server {
namespace {

// Reads service addresses and masks the passwords in them. parseRedisUrl cuts the text from the
// outside in (scheme, database path, user part, then host and port) and gives up with nullopt at
// the first piece that does not fit. withoutPassword does not rely on that parse, so it also works
// on text that is no valid URL, such as a mistyped setting.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool isPostgresUrl(std::string_view url) { return startsWith(url, "postgresql://") || startsWith(url, "postgres://"); }

std::optional<RedisAddress> parseRedisUrl(std::string_view url) {
  constexpr std::string_view kScheme = "redis://";
  if (!startsWith(url, kScheme)) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  if (authority.find_first_of("?#") != std::string_view::npos || path.find_first_of("?#/") != std::string_view::npos)
    return std::nullopt;

  RedisAddress a;
  // The last "@" splits, so a raw "@" inside the password stays with the password. A raw "/" does
  // not: it has already ended the authority above and must be sent as %2F.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t colon = userinfo.find(':');
    auto user = percentDecode(userinfo.substr(0, colon));
    auto password = percentDecode(colon == std::string_view::npos ? std::string_view{} : userinfo.substr(colon + 1));
    if (!user || !password) return std::nullopt;
    a.user = *user;
    a.password = *password;
  }
  std::string_view port;
  if (startsWith(authority, "[")) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a.host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    size_t colon = authority.find(':');
    a.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (a.host.empty()) return std::nullopt;
  // "host:" leaves port empty too, so the trailing colon is tested to send it to the number check
  // instead of quietly taking the default port. A bare "[::1]" ends in "]" and keeps the default.
  if (!port.empty() || authority.back() == ':') {
    auto p = parseBoundedInt(port, 1, 65535);
    if (!p) return std::nullopt;
    a.port = static_cast<uint16_t>(*p);
  }
  if (!path.empty()) {
    auto db = parseBoundedInt(path, 0, 1000000);
    if (!db) return std::nullopt;
    a.db = static_cast<int>(*db);
  }
  return a;
}

std::string withoutPassword(std::string_view url) {
  std::string out(url);
  if (size_t scheme = out.find("://"); scheme != std::string::npos) {
    size_t start = scheme + 3;
    size_t end = out.find_first_of("/?#", start);
    if (end == std::string::npos) end = out.size();
    size_t at = out.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // password=... as a URL parameter (up to "&") or a connection-string
  // keyword (up to a space, or a quoted value).
  for (size_t at = 0; (at = out.find("password", at)) != std::string::npos;) {
    size_t p = at + 8;
    while (p < out.size() && out[p] == ' ') ++p;
    if (p >= out.size() || out[p] != '=') {
      at = p;
      continue;
    }
    ++p;
    while (p < out.size() && out[p] == ' ') ++p;
    size_t end = p;
    if (end < out.size() && out[end] == '\'') {
      for (++end; end < out.size() && out[end] != '\''; ++end)
        if (out[end] == '\\') ++end;
      // An unclosed quote or a final backslash runs end past the text; the clamp keeps the
      // replaced length within it.
      end = std::min(end + 1, out.size());
    } else {
      while (end < out.size() && out[end] != '&' && out[end] != ' ' && out[end] != '#') ++end;
    }
    out.replace(p, end - p, "***");
    // The search goes on behind the three stars, so each pass moves forward and later passwords
    // are masked as well.
    at = p + 3;
  }
  return out;
}

}  // namespace quindle::server
