// The reverse proxies whose X-Forwarded-For is believed. Behind one, every
// connection comes from the proxy; the client's own address is the one the
// proxy added to the header. From anyone else the header is ignored, since
// a client can write anything there.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quindle::server {

class TrustedProxies {
 public:
  // "10.0.0.1, 192.168.0.0/16, ::1": addresses and networks, separated by
  // commas or spaces; nothing for a malformed entry. "" trusts no one.
  static std::optional<TrustedProxies> parse(std::string_view list);

  bool empty() const { return nets_.empty(); }
  bool contains(const sockaddr* addr) const;

  // The limiter key (RateLimiter.h) of the client behind a request from
  // `peer`: the peer's own unless it is a trusted proxy. Then the header is
  // read from the right, skipping the trusted proxies in it, up to the
  // first other address; an entry that is no address stops the search at
  // the address right of it.
  std::string clientOf(const sockaddr* peer, std::string_view forwardedFor) const;

 private:
  struct Net {
    in6_addr addr;  // IPv4 as IPv4-mapped IPv6
    int prefix;     // bits, of the IPv6 form
  };
  bool contains(const in6_addr& addr) const;
  std::vector<Net> nets_;
};

}  // namespace quindle::server
