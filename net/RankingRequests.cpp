#include "net/RankingRequests.h"

#include "engine/core/Base64.h"
#include "engine/core/Console.h"

namespace quindle::net {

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

// The list, its rows, their fields; a little room beyond for a server that wraps values.
constexpr int kMaxListDepth = 8;

std::string insertUrl(const std::string& base) { return base + "quindle/player_insert.php"; }

}  // namespace

std::string registerUrl(const std::string& base, const std::string& name, const std::string& country,
                        const std::string& key) {
    return insertUrl(base) + "?flag=1&playername=" + encodeValue(eng::base64Encode(name)) +
           "&country=" + encodeValue(eng::base64Encode(country)) + "&withphoto=1" +
           (key.empty() ? "" : "&key=" + encodeValue(key));
}

std::string profileUrl(const std::string& base, const std::string& name, const std::string& country,
                       const std::string& gender, const std::string& id, const std::string& age) {
    return insertUrl(base) + "?flag=2&playername=" + encodeValue(eng::base64Encode(name)) +
           "&country=" + encodeValue(eng::base64Encode(country)) + "&gender=" + encodeValue(gender) +
           "&id=" + encodeValue(id) + "&age=" + encodeValue(age);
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

void reportNoAnswer(const std::string& url, const eng::HttpResult& result) {
    eng::consoleLine("Network error!");
    eng::consoleLine("ranking server: no answer from " + url + ": " +
                     (result.error.empty() ? "no reason given" : result.error));
}

std::optional<RankingRows> parseRankingList(const std::string& body) {
    bool tooDeep = false;
    nlohmann::json list = nlohmann::json::parse(
        body,
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaxListDepth) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || !list.is_array()) return std::nullopt;
    return readRankingRows(list);
}

}  // namespace quindle::net
