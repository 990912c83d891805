// The server's reader of trusted proxies and of X-Forwarded-For on any bytes: the input's first
// line is a list of proxies, the rest the header. Whoever the header names, the client's key is
// an address (never a text taken from the header as it is) or the peer's own key.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "server/RateLimiter.h"
#include "server/TrustedProxies.h"

namespace {

namespace srv = quindle::server;

void require(bool ok) {
    if (!ok) std::abort();
}

// What clientKey gives: an IPv4 address, or an IPv6 one's /64 network.
bool isAddressKey(const std::string& key) {
    in6_addr a6{};
    in_addr a4{};
    if (inet_pton(AF_INET, key.c_str(), &a4) == 1) return true;
    const size_t slash = key.size() >= 3 ? key.size() - 3 : 0;
    return key.compare(slash, std::string::npos, "/64") == 0 &&
           inet_pton(AF_INET6, key.substr(0, slash).c_str(), &a6) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t newline = in.find('\n');
    const std::string_view list = newline == std::string_view::npos ? in : in.substr(0, newline);
    const std::string_view header = newline == std::string_view::npos ? std::string_view{} : in.substr(newline + 1);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &peer.sin_addr);
    const auto* peerAddr = reinterpret_cast<const sockaddr*>(&peer);

    static const auto fixed = srv::TrustedProxies::parse("10.0.0.0/8, 192.168.7.7, ::1, fd00::/8");
    require(fixed.has_value());
    const std::string key = fixed->clientOf(peerAddr, header);
    require(isAddressKey(key));

    if (auto proxies = srv::TrustedProxies::parse(list)) {
        const std::string other = proxies->clientOf(peerAddr, header);
        require(isAddressKey(other));
        if (!proxies->contains(peerAddr)) require(other == srv::clientKey(peerAddr));
    }
    return 0;
}
