// Trusted proxies and the client address behind them.
#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <cstring>

#include "server/Query.h"
#include "server/RateLimiter.h"

namespace quindle::server {
namespace {

// An IP literal as IPv6 (IPv4 mapped); false for anything else.
bool parseAddress(std::string_view text, in6_addr& out) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string s(text);
  in_addr v4;
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    std::memset(&out, 0, sizeof out);
    out.s6_addr[10] = out.s6_addr[11] = 0xFF;
    std::memcpy(out.s6_addr + 12, &v4, 4);
    return true;
  }
  return inet_pton(AF_INET6, s.c_str(), &out) == 1;
}

// Gives a socket address the same 16-byte form parseAddress gives text, so one comparison serves
// both families. A null address or another family yields false and leaves `out` unset.
bool mapped(const sockaddr* addr, in6_addr& out) {
  if (!addr) return false;
  if (addr->sa_family == AF_INET) {
    std::memset(&out, 0, sizeof out);
    out.s6_addr[10] = out.s6_addr[11] = 0xFF;
    std::memcpy(out.s6_addr + 12, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, 4);
    return true;
  }
  if (addr->sa_family == AF_INET6) {
    out = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
    return true;
  }
  return false;
}

// Compares the whole bytes first, then the leftover high bits of the next one. An IPv4 /12 is
// stored as 108: 13 whole bytes, then 4 bits under the mask 0xF0.
bool inNet(const in6_addr& a, const in6_addr& net, int prefix) {
  int full = prefix / 8, bits = prefix % 8;
  if (std::memcmp(a.s6_addr, net.s6_addr, static_cast<size_t>(full)) != 0) return false;
  // Needed before the indexing below: a prefix of 128 gives full = 16, one past the last byte.
  if (bits == 0) return true;
  auto mask = static_cast<uint8_t>(0xFF << (8 - bits));
  return (a.s6_addr[full] & mask) == (net.s6_addr[full] & mask);
}

std::string keyOf(const in6_addr& a) {
  sockaddr_in6 s{};
  s.sin6_family = AF_INET6;
  s.sin6_addr = a;
  return clientKey(reinterpret_cast<const sockaddr*>(&s));
}

}  // namespace

std::optional<TrustedProxies> TrustedProxies::parse(std::string_view list) {
  TrustedProxies out;
  while (!list.empty()) {
    size_t sep = list.find_first_of(", \t");
    std::string_view entry = list.substr(0, sep);
    list.remove_prefix(sep == std::string_view::npos ? list.size() : sep + 1);
    // Adjacent separators, as in a comma followed by a space, leave empty entries between them.
    if (entry.empty()) continue;
    Net net{};
    std::string_view addr = entry.substr(0, entry.find('/'));
    if (!parseAddress(addr, net.addr)) return std::nullopt;
    // The colon tells dotted IPv4 from a mapped address written out as IPv6, whose prefix already
    // counts all 128 bits.
    bool v4 = IN6_IS_ADDR_V4MAPPED(&net.addr) && addr.find(':') == std::string_view::npos;
    int maxPrefix = v4 ? 32 : 128;
    net.prefix = maxPrefix;
    if (addr.size() < entry.size()) {
      auto p = parseBoundedInt(entry.substr(addr.size() + 1), 0, maxPrefix);
      if (!p) return std::nullopt;
      net.prefix = static_cast<int>(*p);
    }
    if (v4) net.prefix += 96;
    out.nets_.push_back(net);
  }
  return out;
}

bool TrustedProxies::contains(const in6_addr& a) const {
  for (const Net& n : nets_)
    if (inNet(a, n.addr, n.prefix)) return true;
  return false;
}

bool TrustedProxies::contains(const sockaddr* addr) const {
  in6_addr a;
  return mapped(addr, a) && contains(a);
}

std::string TrustedProxies::clientOf(const sockaddr* peer, std::string_view forwardedFor) const {
  in6_addr client;
  if (!mapped(peer, client) || !contains(client)) return clientKey(peer);
  while (!forwardedFor.empty()) {
    size_t comma = forwardedFor.rfind(',');
    std::string_view entry = forwardedFor.substr(comma == std::string_view::npos ? 0 : comma + 1);
    // Cuts the entry off together with its comma, so the loop ends after the leftmost one.
    forwardedFor = forwardedFor.substr(0, comma == std::string_view::npos ? 0 : comma);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    in6_addr next;
    // `client` still holds the last address accepted, at first the peer itself. An empty entry
    // ends the search here too.
    if (!parseAddress(entry, next)) break;
    client = next;
    if (!contains(client)) break;
  }
  // When every entry is a trusted proxy, this is the leftmost of them; with an empty header, the
  // peer.
  return keyOf(client);
}

}  // namespace quindle::server
