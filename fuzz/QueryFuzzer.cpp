// The server's decoder of queries and values on any bytes: the query splitter, the
// percent-decoder (which must invert an encoding of every byte), the bounded numbers and the
// tokens.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/Query.h"

namespace {

namespace srv = quindle::server;

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const srv::ParsedQuery q = srv::parseQuery(in);
    // No more parts than any request has, whatever the query holds.
    require(q.values.size() <= 16);
    if (q.error == srv::QueryError::None) require(in.size() <= 4096);

    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : in) {
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 15];
    }
    const auto decoded = srv::percentDecode(encoded);
    require(decoded && *decoded == in);
    if (auto plain = srv::percentDecode(in)) require(plain->size() <= in.size());

    if (auto n = srv::parseBoundedInt(in, 1, 1'000'000'000)) {
        require(*n >= 1 && *n <= 1'000'000'000);
        require(std::to_string(*n).size() <= in.size());
    }
    if (srv::isToken(in, 64)) require(!srv::hasControlCharacters(in) && in.size() <= 64);
    return 0;
}
