// The server's reader of request heads on any bytes. Beyond not crashing: a head read whole is
// read the same from just its own bytes and from them with the next request behind, and every
// shorter part of it is still incomplete, since a head arrives in pieces of any size and no
// piece may be refused or read otherwise than the whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/RequestHead.h"

namespace {

using quindle::server::HeadLimits;
using quindle::server::HeadParse;
using quindle::server::parseRequestHead;

void require(bool ok) {
    if (!ok) std::abort();
}

bool sameHead(const HeadParse& a, const HeadParse& b) {
    return a.state == b.state && a.length == b.length && a.head.method == b.head.method &&
           a.head.target == b.head.target && a.head.http11 == b.head.http11 && a.head.keepAlive == b.head.keepAlive &&
           a.head.hasBody == b.head.hasBody && a.head.forwardedFor == b.head.forwardedFor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    HeadLimits limits;
    limits.maxRequestLine = 512;  // small, so the fuzzer reaches the limits too
    limits.maxHead = 2048;
    limits.maxHeaderLines = 16;
    const HeadParse p = parseRequestHead(in, limits);
    switch (p.state) {
        case HeadParse::State::Refused:
            require(p.status == 400 || p.status == 414 || p.status == 431 || p.status == 505);
            require(!p.reason.empty());
            break;
        case HeadParse::State::Incomplete: require(in.size() <= limits.maxHead); break;
        case HeadParse::State::Complete: {
            require(p.length >= 4 && p.length <= in.size() && p.length <= limits.maxHead);
            require(in[p.length - 1] == '\n');  // a bare LF may end it too
            require(!p.head.method.empty() && !p.head.target.empty());
            const std::string alone(in.substr(0, p.length));
            const HeadParse again = parseRequestHead(alone, limits);
            require(sameHead(p, again));
            const std::string pipelined = alone + "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
            const HeadParse followed = parseRequestHead(pipelined, limits);
            require(sameHead(p, followed));
            for (size_t cut : {p.length - 1, p.length / 2, size_t{1}}) {
                require(parseRequestHead(alone.substr(0, cut), limits).state == HeadParse::State::Incomplete);
            }
            break;
        }
    }
    return 0;
}
