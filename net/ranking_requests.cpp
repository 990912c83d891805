#include "net/ranking_requests.h"

namespace quindle::net {

std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encodeValue(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

std::string insertUrl(const std::string& base) { return base + "quindle/player_insert.php"; }

}  // namespace

std::string registerUrl(const std::string& base, const std::string& name, const std::string& country) {
    return insertUrl(base) + "?flag=1&playername=" + encodeValue(base64(name)) +
           "&country=" + encodeValue(base64(country)) + "&withphoto=1";
}

std::string profileUrl(const std::string& base, const std::string& name, const std::string& country,
                       const std::string& gender, const std::string& id, const std::string& age) {
    return insertUrl(base) + "?flag=2&playername=" + encodeValue(base64(name)) +
           "&country=" + encodeValue(base64(country)) + "&gender=" + encodeValue(gender) + "&id=" + encodeValue(id) +
           "&age=" + encodeValue(age);
}

std::string totalScoreUrl(const std::string& base, long long totalScore, long long levelReached,
                          const std::string& id) {
    return insertUrl(base) + "?flag=3&total_score=" + std::to_string(totalScore) +
           "&level_reached=" + std::to_string(levelReached) + "&id=" + encodeValue(id);
}

std::string rankUrl(const std::string& base, const std::string& id) {
    return base + "quindle/player_rank.php?&playerid=" + encodeValue(id);
}

std::string playersUrl(const std::string& base) { return base + "quindle/noofplayer.php"; }

std::string rankingAllUrl(const std::string& base) { return base + "quindle/ranking_all.php?"; }

bool isPlainToken(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (unsigned char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

namespace {
eng::Http* gClient = nullptr;
}

void setClient(eng::Http* http) { gClient = http; }

eng::RequestId send(const std::string& url, eng::HttpCallback done) {
    if (!gClient) {
        // Before start-up or after shut-down there is no network: report it as one.
        if (done) done(eng::HttpResult{false, 0, "", "no HTTP client"});
        return 0;
    }
    return gClient->get(url, std::move(done));
}

}  // namespace quindle::net
