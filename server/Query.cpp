// Decoding of request queries and of the values the app sends.
#include "server/Query.h"

#include <algorithm>

namespace quindle::server {
namespace {

// Returns -1 for anything but a hex digit, of either case.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr size_t kMaxQueryLength = 4096;
// The longest request (a profile) has six pairs, the rank request an empty
// first one; room to spare, but no more.
constexpr size_t kMaxQueryParts = 16;

}  // namespace

std::optional<std::string> percentDecode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // Both digits must lie inside the input: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65,
    // an "A".
    if (i + 2 >= in.size()) return std::nullopt;
    int hi = hexValue(in[i + 1]);
    int lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Together with the loop's own step this passes the whole escape, so a decoded "%" is not read
    // again: "%2541" becomes "%41".
    i += 2;
  }
  return out;
}

ParsedQuery parseQuery(std::string_view raw) {
  ParsedQuery q;
  if (raw.size() > kMaxQueryLength) {
    q.error = QueryError::TooLong;
    return q;
  }
  // Separators number one less than parts, so 15 of them (16 parts) pass and 16 are refused,
  // before anything is decoded.
  if (static_cast<size_t>(std::count(raw.begin(), raw.end(), '&')) >= kMaxQueryParts) {
    q.error = QueryError::TooManyParts;
    return q;
  }
  while (!raw.empty()) {
    size_t amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    // Decoding comes after the splitting, so an escaped "&" or "=" stays data. Only the first "="
    // divides the pair: "a=b==" has the value "b==".
    auto key = percentDecode(pair.substr(0, eq));
    auto value = percentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!key || !value) {
      q.error = QueryError::BadEscape;
      return q;
    }
    // Keys are compared decoded, so "a=1&%61=2" is a duplicate. On an error, values still holds
    // the pairs read before it.
    if (!q.values.emplace(std::move(*key), std::move(*value)).second) {
      q.error = QueryError::DuplicateKey;
      return q;
    }
  }
  return q;
}

bool hasControlCharacters(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for C0 controls without
    // this cast.
    auto b = uint8_t(s[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
    if (b == 0xC2 && i + 1 < s.size() && uint8_t(s[i + 1]) <= 0x9F) return true;
  }
  return false;
}

std::optional<int64_t> parseBoundedInt(std::string_view s, int64_t lo, int64_t hi) {
  // Leading zeros count towards the length but are otherwise accepted: "007" is 7.
  if (s.empty() || s.size() > 18) return std::nullopt;  // 18 digits cannot overflow int64
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

bool isToken(std::string_view s, size_t maxLength) {
  if (s.empty() || s.size() > maxLength) return false;
  for (char c : s) {
    // Explicit ranges keep the answer independent of the locale, unlike isalnum.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace quindle::server
